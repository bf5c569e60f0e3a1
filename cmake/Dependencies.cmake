# Every library Zeplo builds against, found once; the folders link the imported targets named here.
# The Debian packages that provide them are listed in deps/debian-packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)                    # window, input, audio
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET GLOBAL x11 xext)                 # X11 waits and DPMS
pkg_check_modules(MAD REQUIRED IMPORTED_TARGET GLOBAL mad)                      # MPEG audio
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET GLOBAL vorbisidec ogg)        # Ogg Vorbis
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET GLOBAL flac)                    # the FLAC plug-in
# The Opus and FFmpeg plug-ins are built when their libraries are there: the program needs neither.
pkg_check_modules(OPUSFILE IMPORTED_TARGET GLOBAL opusfile)                     # the Opus plug-in
pkg_check_modules(FFMPEG IMPORTED_TARGET GLOBAL libavformat libavcodec libswresample libavutil)
if(TARGET PkgConfig::FFMPEG)
  # The FFmpeg plug-in compiles against the headers and loads the libraries itself, when it needs them.
  add_library(zeplo_ffmpeg_headers INTERFACE)
  target_include_directories(zeplo_ffmpeg_headers SYSTEM INTERFACE ${FFMPEG_INCLUDE_DIRS})
  target_compile_options(zeplo_ffmpeg_headers INTERFACE ${FFMPEG_CFLAGS_OTHER})
  target_link_libraries(zeplo_ffmpeg_headers INTERFACE ${CMAKE_DL_LIBS})
endif()
pkg_check_modules(IMAGE REQUIRED IMPORTED_TARGET GLOBAL libpng libjpeg)         # pictures
pkg_check_modules(TEXT REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig fribidi libunibreak)
find_package(sdbus-c++ REQUIRED)                                                # D-Bus
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET GLOBAL gnutls)                # https stations

find_package(GTest REQUIRED)
if(ZEPLO_BENCH)
  find_package(benchmark REQUIRED)
endif()
