zeplo_library(zeplo_platform_system
  SOURCES MemoryStatus.cpp OemInfo.cpp UserFolders.cpp ProcessId.cpp
  LIBS zeplo_platform_files)
