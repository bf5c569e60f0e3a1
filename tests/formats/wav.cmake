zeplo_test(zeplo_wavsource_test
  SOURCES WavSourceTest.cpp
  LIBS zeplo_engine zeplo_wavsource)
