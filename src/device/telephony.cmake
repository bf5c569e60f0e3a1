zeplo_library(zeplo_device_telephony
  SOURCES Telephony.cpp
  LIBS zeplo_device_hooks zeplo_device_bus zeplo_platform_telephony zeplo_platform_thread zeplo_app_settings
       zeplo_app_debuglog)
