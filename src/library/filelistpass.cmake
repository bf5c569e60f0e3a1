zeplo_library(zeplo_library_filelistpass
  SOURCES FileListPass.cpp
  LIBS zeplo_library_scan)
