zeplo_test(zeplo_platform_phonestatus_tests THREADED
  SOURCES OperatorNameTest.cpp RfkillStatusTest.cpp DbusStatusTest.cpp
  LIBS zeplo_platform_phonestatus zeplo_test_dbus)
