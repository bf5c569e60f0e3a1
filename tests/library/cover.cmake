zeplo_test(zeplo_library_cover_tests
  SOURCES CoverPictureTest.cpp
  LIBS zeplo_library_cover zeplo_ui_skin zeplo_app_core)
