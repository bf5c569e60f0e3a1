zeplo_test(zeplo_device_power_tests THREADED
  SOURCES PowerManagerTest.cpp
  LIBS zeplo_device_power zeplo_test_dbus)
zeplo_test(zeplo_device_telephony_tests THREADED
  SOURCES TelephonyTest.cpp
  LIBS zeplo_device_telephony zeplo_test_dbus)
zeplo_test(zeplo_device_phonestatus_tests THREADED
  SOURCES PhoneStatusTest.cpp
  LIBS zeplo_device_phonestatus zeplo_test_dbus)
zeplo_test(zeplo_device_lockscreen_tests THREADED
  SOURCES LockScreenTest.cpp
  LIBS zeplo_device_lockscreen)
