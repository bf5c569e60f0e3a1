zeplo_test(zeplo_library_scan_tests
  SOURCES FolderScanTest.cpp
  LIBS zeplo_library_scan)
