zeplo_test(zeplo_filereader_test THREADED
  SOURCES FileReaderTest.cpp
  LIBS zeplo_filereader)
