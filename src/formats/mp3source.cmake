zeplo_library(zeplo_mp3source
  SOURCES Mp3Source.cpp Mp3SourceMeasure.cpp Mp3SourcePlay.cpp
  LIBS zeplo_engine_pipeline zeplo_id3tags zeplo_mp3decoder zeplo_filereader)

# Position-independent code lets a library's exported functions be interposed, so GCC will not inline
# them even within their own file; the decoder's per-sample conversion then costs a call per sample.
# Nothing interposes symbols of these static libraries.
target_compile_options(zeplo_mp3decoder PRIVATE -fno-semantic-interposition)
