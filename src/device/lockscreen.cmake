zeplo_library(zeplo_device_lockscreen
  SOURCES LockScreen.cpp
  LIBS zeplo_app_core zeplo_app_settings zeplo_app_debuglog zeplo_gfx zeplo_platform_ipc)
