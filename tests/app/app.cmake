zeplo_test(zeplo_app_core_tests
  SOURCES MetricsTest.cpp CommandLineTest.cpp FileListWorkerTest.cpp
  LIBS zeplo_app_core)
