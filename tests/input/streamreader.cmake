zeplo_test(zeplo_streamreader_test
  SOURCES StreamReaderParsingTest.cpp
  LIBS zeplo_streamreader)

zeplo_test(zeplo_streamreader_loopback_test
  SOURCES StreamReaderLoopbackTest.cpp
  LIBS zeplo_streamreader zeplo_test_loopback)

zeplo_test(zeplo_streamreader_icecast_test
  SOURCES StreamReaderIcecastTest.cpp
  LIBS zeplo_streamreader zeplo_test_loopback zeplo_test_dbus)
