pkg_check_modules(ZEPLO_IMAGE_DEPS REQUIRED IMPORTED_TARGET GLOBAL libpng libjpeg)

zeplo_library(zeplo_platform_image
  SOURCES ImageDecoder.cpp PngDecoder.cpp JpegDecoder.cpp RowResampler.cpp ImageFile.cpp
  LIBS zeplo_platform_files PkgConfig::ZEPLO_IMAGE_DEPS)
