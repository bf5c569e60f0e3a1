zeplo_test(zeplo_library_playorder_tests THREADED
  SOURCES PlayOrderTest.cpp
  LIBS zeplo_library_playqueue zeplo_ui zeplo_platform_sdlwindow)
