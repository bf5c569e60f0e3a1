zeplo_test(zeplo_platform_system_tests
  SOURCES UserFoldersTest.cpp
  LIBS zeplo_platform_system)
