zeplo_test(zeplo_oggwav_stress_test THREADED
  SOURCES OggWavStressTest.cpp
  LIBS zeplo_engine)
