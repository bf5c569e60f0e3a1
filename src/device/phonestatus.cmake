zeplo_library(zeplo_device_phonestatus
  SOURCES PhoneStatus.cpp StatusPublisher.cpp
  LIBS zeplo_device_bus zeplo_device_statusvalues zeplo_platform_phonestatus zeplo_platform_registry
       zeplo_platform_window zeplo_app_core zeplo_app_uistrings zeplo_gfx)
