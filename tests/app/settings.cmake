zeplo_test(zeplo_app_settings_tests
  SOURCES SettingsTest.cpp
  LIBS zeplo_app_settings)
