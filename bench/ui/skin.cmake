zeplo_benchmark(zeplo_ui_skin_bench
  SOURCES SkinBench.cpp
  LIBS zeplo_ui_skin zeplo_app_core)
