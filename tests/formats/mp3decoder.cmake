zeplo_test(zeplo_mp3decoder_test
  SOURCES Mp3DecoderTest.cpp
  LIBS zeplo_mp3decoder)
