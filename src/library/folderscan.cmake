# The scans, the lists and their pictures: each scan rebuilds its list's picture.
zeplo_library(zeplo_library_scan
  SOURCES FolderScan.cpp FolderLists.cpp LibraryNavigation.cpp ListPicture.cpp ListPictures.cpp
  LIBS zeplo_library_nocase zeplo_library_folders zeplo_app_core zeplo_app_settings zeplo_app_debuglog
       zeplo_platform_files zeplo_gfx zeplo_gfx_text zeplo_ui_skin zeplo_app_uistrings)
