zeplo_library(zeplo_platform_evdevwindow
  SOURCES EvdevInput.cpp EvdevWindow.cpp
  LIBS zeplo_platform_window zeplo_platform_display zeplo_platform_options)
