zeplo_test(zeplo_streamplayer_test THREADED
  SOURCES StreamPlayerTest.cpp
  LIBS zeplo_engine zeplo_cli_commands zeplo_test_loopback)

zeplo_test(zeplo_streamplayer_icecast_test THREADED
  SOURCES StreamIcecastTest.cpp
  LIBS zeplo_engine zeplo_cli_commands zeplo_test_icecast)

zeplo_test(zeplo_streamplayer_cli_test THREADED
  SOURCES StreamCliTest.cpp
  LIBS zeplo_engine zeplo_cli_commands zeplo_test_loopback)
add_dependencies(zeplo_streamplayer_cli_test zeplo-cli)
# The stream plug-in the tests load.
add_dependencies(zeplo_streamplayer_test raw_streams)
