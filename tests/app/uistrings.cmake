zeplo_test(zeplo_app_uistrings_tests
  SOURCES UiStringsTest.cpp
  LIBS zeplo_app_uistrings zeplo_ui_skin zeplo_app_core)
