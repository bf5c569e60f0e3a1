zeplo_test(zeplo_platform_registry_tests THREADED
  SOURCES RegistryTextTest.cpp RegistryStoreTest.cpp RegistryLiveTest.cpp
  LIBS zeplo_platform_registry)
