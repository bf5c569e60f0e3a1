zeplo_test(zeplo_engine_api_tests THREADED
  SOURCES EngineApiTest.cpp
  LIBS zeplo_engine)
