zeplo_library(zeplo_ui
  SOURCES WindowProc.cpp WindowActions.cpp VolumeKeys.cpp PostedMessageFilter.cpp
  LIBS zeplo_app zeplo_app_core zeplo_app_settings zeplo_app_debuglog zeplo_engine zeplo_gfx zeplo_platform_ipc)
