zeplo_test(zeplo_app_debuglog_tests THREADED
  SOURCES DebugLogTest.cpp
  LIBS zeplo_app_debuglog)
