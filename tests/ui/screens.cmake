zeplo_test(zeplo_ui_screens_tests
  SOURCES ScreensTest.cpp
  LIBS zeplo_ui_screens zeplo_app_core)
