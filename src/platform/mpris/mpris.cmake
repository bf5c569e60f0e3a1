# The player's remote control for the desktop (MPRIS 2 on the session bus).
zeplo_library(zeplo_platform_mpris_values SOURCES MprisValues.cpp)
zeplo_library(zeplo_platform_mpris
  SOURCES SdbusMprisService.cpp
  LIBS zeplo_platform_mpris_values zeplo_platform_dbus)
