zeplo_library(zeplo_platform_ipc
  SOURCES MessageSocket.cpp
  LIBS zeplo_platform_window zeplo_platform_thread)
