zeplo_test(zeplo_app_core_tests THREADED
  SOURCES MetricsTest.cpp CommandLineTest.cpp FileListWorkerTest.cpp
  LIBS zeplo_app_core)
