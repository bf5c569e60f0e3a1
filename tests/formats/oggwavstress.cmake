zeplo_test(zeplo_oggwav_stress_test
  SOURCES OggWavStressTest.cpp
  LIBS zeplo_engine)
