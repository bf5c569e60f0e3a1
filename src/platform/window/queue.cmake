zeplo_library(zeplo_platform_window
  SOURCES MessageQueue.cpp PointerMapping.cpp
  LIBS zeplo_platform_thread)
