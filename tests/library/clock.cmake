zeplo_test(zeplo_library_clock_tests
  SOURCES StatusClockTest.cpp
  LIBS zeplo_library_clock)
