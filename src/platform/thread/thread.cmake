zeplo_library(zeplo_platform_thread
  SOURCES Tick.cpp Event.cpp Thread.cpp
  LIBS Threads::Threads)
