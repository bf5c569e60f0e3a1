zeplo_library(zeplo_library_clock
  SOURCES StatusClock.cpp
  LIBS zeplo_app_core zeplo_app_settings zeplo_gfx_text zeplo_platform_time)
