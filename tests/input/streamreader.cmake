zeplo_test(zeplo_streamreader_test THREADED
  SOURCES StreamReaderParsingTest.cpp
  LIBS zeplo_streamreader)

zeplo_test(zeplo_streamreader_loopback_test THREADED
  SOURCES StreamReaderLoopbackTest.cpp
  LIBS zeplo_streamreader zeplo_test_loopback)

zeplo_test(zeplo_streamreader_icecast_test THREADED
  SOURCES StreamReaderIcecastTest.cpp
  LIBS zeplo_streamreader zeplo_test_icecast)
