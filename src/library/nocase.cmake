# The one case-insensitive compare, with no dependencies, for every part that compares names.
zeplo_library(zeplo_library_nocase
  SOURCES NoCase.cpp)
