zeplo_library(zeplo_platform_system
  SOURCES MemoryStatus.cpp OemInfo.cpp UserFolders.cpp
  LIBS zeplo_platform_files)
