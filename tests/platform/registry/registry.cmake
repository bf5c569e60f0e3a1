zeplo_test(zeplo_platform_registry_tests
  SOURCES RegistryTextTest.cpp RegistryStoreTest.cpp
  LIBS zeplo_platform_registry)
