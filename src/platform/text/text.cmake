pkg_check_modules(ZEPLO_TEXT_DEPS REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig fribidi libunibreak)

zeplo_library(zeplo_platform_text
  SOURCES FontFace.cpp FontCatalog.cpp TextParagraph.cpp LineBreaking.cpp TextEngine.cpp
  LIBS PkgConfig::ZEPLO_TEXT_DEPS)
