zeplo_test(zeplo_oggwav_cli_test THREADED
  SOURCES OggWavCliTest.cpp
  LIBS zeplo_engine)
# The tests run the program itself, with the FLAC plug-in beside it.
add_dependencies(zeplo_oggwav_cli_test zeplo-cli zeplo-flac)
