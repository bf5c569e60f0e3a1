zeplo_test(zeplo_ui_skin_tests
  SOURCES SkinLayoutTest.cpp
  LIBS zeplo_ui_skin zeplo_app_core)
