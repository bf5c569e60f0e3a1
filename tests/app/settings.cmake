zeplo_test(zeplo_app_settings_tests THREADED
  SOURCES SettingsTest.cpp
  LIBS zeplo_app_settings)
