zeplo_library(zeplo_device_statusvalues
  SOURCES StatusValues.cpp
  LIBS zeplo_gfx)
