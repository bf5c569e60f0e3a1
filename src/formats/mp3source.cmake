zeplo_library(zeplo_mp3source
  SOURCES Mp3SeekIndex.cpp Mp3Source.cpp Mp3SourceMeasure.cpp Mp3SourcePlay.cpp
  LIBS zeplo_decodecontext zeplo_id3tags zeplo_mp3decoder zeplo_filereader)
