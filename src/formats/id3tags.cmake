zeplo_library(zeplo_id3tags
  SOURCES DecimalText.cpp GenreNames.cpp Utf8.cpp Id3Text.cpp Id3v1.cpp Id3v2.cpp Id3Tags.cpp
  LIBS zeplo_filereader zeplo_platform_codepage)
