zeplo_library(zeplo_platform_window
  SOURCES MessageQueue.cpp
  LIBS zeplo_platform_thread)
