zeplo_fuzzer(lang_ini_fuzzer
  SOURCES lang_ini_fuzzer.cpp
  LIBS zeplo_app_uistrings)
