# Network streams: the stream routine with its MP3 and Ogg Vorbis stream decoders.
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

zeplo_library(zeplo_streamplayer
  SOURCES StreamContext.cpp StreamPlayer.cpp Mp3SourceStream.cpp OggStream.cpp
  LIBS zeplo_decodecontext zeplo_streamreader zeplo_mp3source zeplo_oggsource zeplo_id3tags PkgConfig::TREMOR)
