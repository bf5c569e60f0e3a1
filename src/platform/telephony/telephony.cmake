zeplo_library(zeplo_platform_telephony
  SOURCES SimulatedLine.cpp ModemManagerLine.cpp
  LIBS zeplo_platform_dbus zeplo_platform_window)
