zeplo_library(zeplo_app_debuglog
  SOURCES DebugLog.cpp
  LIBS zeplo_platform_files zeplo_platform_system zeplo_platform_registry)
