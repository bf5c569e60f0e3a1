zeplo_library(zeplo_platform_dynlib
  SOURCES DynamicLibrary.cpp
  LIBS zeplo_platform_files ${CMAKE_DL_LIBS})
