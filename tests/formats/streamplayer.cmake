zeplo_test(zeplo_streamplayer_test THREADED
  SOURCES StreamPlayerTest.cpp
  LIBS zeplo_engine zeplo_cli_commands zeplo_test_loopback)
