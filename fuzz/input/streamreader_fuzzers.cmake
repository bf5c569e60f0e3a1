zeplo_fuzzer(streamreader_response_fuzzer
  SOURCES streamreader_response_fuzzer.cpp
  LIBS zeplo_streamreader)

zeplo_fuzzer(streamreader_metadata_fuzzer
  SOURCES streamreader_metadata_fuzzer.cpp
  LIBS zeplo_streamreader)
