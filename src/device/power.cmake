zeplo_library(zeplo_device_hooks
  SOURCES ApplicationHooks.cpp
  LIBS zeplo_app_core zeplo_engine zeplo_ui zeplo_library_playqueue)
zeplo_library(zeplo_device_bus SOURCES SystemBus.cpp LIBS zeplo_platform_dbus)
zeplo_library(zeplo_device_power
  SOURCES PowerManager.cpp SystemPowerEnvironment.cpp
  LIBS zeplo_device_hooks zeplo_device_bus zeplo_device_statusvalues zeplo_platform_power
       zeplo_platform_window zeplo_app_settings zeplo_app_debuglog zeplo_gfx)
