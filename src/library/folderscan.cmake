zeplo_library(zeplo_library_scan
  SOURCES NoCase.cpp FolderScan.cpp FolderLists.cpp LibraryNavigation.cpp
  LIBS zeplo_library_folders zeplo_app_core zeplo_app_settings zeplo_app_debuglog zeplo_platform_files)
