zeplo_test(zeplo_app_debuglog_tests
  SOURCES DebugLogTest.cpp
  LIBS zeplo_app_debuglog)
