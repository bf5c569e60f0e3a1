zeplo_fuzzer(mp3source_measure_fuzzer
  SOURCES mp3source_measure_fuzzer.cpp
  LIBS zeplo_engine zeplo_platform_files)
zeplo_fuzzer(mp3source_decode_fuzzer
  SOURCES mp3source_decode_fuzzer.cpp
  LIBS zeplo_engine)
