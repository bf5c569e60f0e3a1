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
pkg_check_modules(IMAGE REQUIRED IMPORTED_TARGET GLOBAL libpng libjpeg)         # pictures
pkg_check_modules(TEXT REQUIRED IMPORTED_TARGET GLOBAL freetype2 harfbuzz fontconfig fribidi libunibreak)
find_package(sdbus-c++ REQUIRED)                                                # D-Bus
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET GLOBAL gnutls)                # https stations

find_package(GTest REQUIRED)
if(ZEPLO_BENCH)
  find_package(benchmark REQUIRED)
endif()
