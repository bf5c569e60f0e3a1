zeplo_library(zeplo_filereader
  SOURCES FileReader.cpp
  LIBS zeplo_platform_files zeplo_platform_thread)
