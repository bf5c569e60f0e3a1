zeplo_benchmark(zeplo_app_settings_bench
  SOURCES SettingsBench.cpp
  LIBS zeplo_app_settings)
