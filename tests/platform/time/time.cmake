zeplo_test(zeplo_platform_time_tests
  SOURCES TimePictureTest.cpp
  LIBS zeplo_platform_time)
