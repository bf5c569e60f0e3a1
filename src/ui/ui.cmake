zeplo_library(zeplo_ui
  SOURCES WindowProc.cpp VolumeKeys.cpp PostedMessageFilter.cpp
  LIBS zeplo_app_core zeplo_app_settings zeplo_app_debuglog zeplo_engine zeplo_gfx zeplo_gfx_image zeplo_platform_ipc
       zeplo_ui_screens zeplo_ui_mpris zeplo_device_lockscreen)
