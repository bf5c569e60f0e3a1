zeplo_fuzzer(ogg_comments_fuzzer
  SOURCES ogg_comments_fuzzer.cpp
  LIBS zeplo_oggsource zeplo_engine)
