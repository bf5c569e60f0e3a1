zeplo_test(zeplo_acm_test
  SOURCES AcmStreamTest.cpp
  LIBS zeplo_platform_acm)
