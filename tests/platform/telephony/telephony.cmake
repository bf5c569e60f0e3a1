zeplo_test(zeplo_platform_telephony_tests THREADED
  SOURCES TelephonyLineTest.cpp
  LIBS zeplo_platform_telephony zeplo_test_dbus)
