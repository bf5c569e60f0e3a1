zeplo_fuzzer(id3v2_fuzzer
  SOURCES id3v2_fuzzer.cpp
  LIBS zeplo_id3tags)
