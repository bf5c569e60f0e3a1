zeplo_test(zeplo_library_tracktexts_tests THREADED
  SOURCES TrackTextsTest.cpp
  LIBS zeplo_library_tracktexts zeplo_platform_files)
