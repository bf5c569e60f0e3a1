zeplo_benchmark(zeplo_ui_screens_bench
  SOURCES ScreensBench.cpp
  LIBS zeplo_ui_screens zeplo_app_core)
