zeplo_test(zeplo_oggsource_test
  SOURCES OggSourceTest.cpp
  LIBS zeplo_engine zeplo_oggsource)
