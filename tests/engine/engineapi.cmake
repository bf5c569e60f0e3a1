zeplo_test(zeplo_engine_api_tests
  SOURCES EngineApiTest.cpp
  LIBS zeplo_engine)
