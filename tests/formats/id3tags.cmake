zeplo_test(zeplo_id3tags_test
  SOURCES Id3TagsTest.cpp
  LIBS zeplo_id3tags)
