zeplo_fuzzer(stream_detect_fuzzer
  SOURCES stream_detect_fuzzer.cpp
  LIBS zeplo_streamplayer)
