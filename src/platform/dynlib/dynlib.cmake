zeplo_library(zeplo_platform_dynlib
  SOURCES DynamicLibrary.cpp KeepLoaded.cpp
  LIBS zeplo_platform_files ${CMAKE_DL_LIBS})
