zeplo_fuzzer(wav_layout_fuzzer
  SOURCES wav_layout_fuzzer.cpp
  LIBS zeplo_wavsource zeplo_engine)
