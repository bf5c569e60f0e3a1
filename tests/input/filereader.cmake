zeplo_test(zeplo_filereader_test
  SOURCES FileReaderTest.cpp
  LIBS zeplo_filereader)
