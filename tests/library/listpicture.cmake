zeplo_test(zeplo_library_picture_tests
  SOURCES ListPictureTest.cpp
  LIBS zeplo_library_scan)
