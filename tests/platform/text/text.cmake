zeplo_test(zeplo_platform_text_tests
  SOURCES TextEngineTest.cpp
  LIBS zeplo_platform_text)
