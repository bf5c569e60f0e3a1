zeplo_library(zeplo_platform_phonestatus
  SOURCES PhoneStatusValues.cpp DbusStatusSource.cpp ModemManagerStatus.cpp BluezStatus.cpp
          NetworkManagerStatus.cpp RfkillStatus.cpp PhoneStatusSources.cpp
  LIBS zeplo_platform_dbus Threads::Threads)
