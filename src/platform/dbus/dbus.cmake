find_package(sdbus-c++ REQUIRED)
zeplo_library(zeplo_platform_dbus
  SOURCES DbusConnection.cpp
  LIBS SDBusCpp::sdbus-c++ Threads::Threads)
