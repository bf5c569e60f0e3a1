zeplo_library(zeplo_library_folders
  SOURCES Folders.cpp)
