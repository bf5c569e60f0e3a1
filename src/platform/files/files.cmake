zeplo_library(zeplo_platform_files
  SOURCES Path.cpp File.cpp FileFind.cpp FileSystem.cpp FolderIdentity.cpp)
