zeplo_test(zeplo_platform_files_tests
  SOURCES PathTest.cpp FileTest.cpp FileFindTest.cpp
  LIBS zeplo_platform_files)
