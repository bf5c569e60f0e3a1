zeplo_library(zeplo_app_settings
  SOURCES Settings.cpp
  LIBS zeplo_platform_registry zeplo_platform_system zeplo_library_folders)
