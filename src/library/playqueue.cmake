zeplo_library(zeplo_library_playqueue
  SOURCES NullPlayQueue.cpp)
