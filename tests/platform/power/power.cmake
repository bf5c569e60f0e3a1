zeplo_test(zeplo_platform_power_tests THREADED
  SOURCES PowerSupplyTest.cpp PowerServicesTest.cpp
  LIBS zeplo_platform_power zeplo_test_dbus)
