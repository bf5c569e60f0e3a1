pkg_check_modules(ZEPLO_X11 REQUIRED IMPORTED_TARGET x11 xext)
zeplo_library(zeplo_platform_power
  SOURCES PowerSupply.cpp PowerSupplyMonitor.cpp DisplayPower.cpp FbdevBlanking.cpp X11Dpms.cpp
          LogindInhibitor.cpp SuspendTimeouts.cpp
  LIBS zeplo_platform_dbus zeplo_platform_registry PkgConfig::ZEPLO_X11 Threads::Threads)
