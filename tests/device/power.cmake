zeplo_test(zeplo_device_power_tests THREADED
  SOURCES PowerManagerTest.cpp
  LIBS zeplo_device_power zeplo_test_dbus)
