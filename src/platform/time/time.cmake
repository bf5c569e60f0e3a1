zeplo_library(zeplo_platform_time
  SOURCES LocalTime.cpp TimePicture.cpp)
