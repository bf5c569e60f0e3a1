# `cmake --install` (through ./zeplo.sh install): the programs, the plug-ins and the skin go together into
# PREFIX/lib/zeplo/, since the player and the engine look for gfx/ and the *.so plug-ins in the folder
# of the running program; PREFIX/bin/ holds relative links to them, which the program folder resolves
# through. The desktop entry, the icon and the man pages go where the desktop and man look.
set(zeplo_install_dir lib/zeplo)

install(TARGETS zeplo zeplo-cli zeplo-post RUNTIME DESTINATION ${zeplo_install_dir})
install(TARGETS ${ZEPLO_PLUGINS} LIBRARY DESTINATION ${zeplo_install_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin/gfx/ DESTINATION ${zeplo_install_dir}/gfx FILES_MATCHING PATTERN "*.png")
# The mark that tells an installed program from one in a build folder: it logs under $XDG_STATE_HOME.
install(FILES ${CMAKE_SOURCE_DIR}/tools/install/zeplo-installed DESTINATION ${zeplo_install_dir})

# The links are made in the build folder and installed as links (the manifest then lists them).
set(zeplo_link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${zeplo_link_dir})
foreach(program IN ITEMS zeplo zeplo-cli zeplo-post)
  file(CREATE_LINK ../${zeplo_install_dir}/${program} ${zeplo_link_dir}/${program} SYMBOLIC)
  install(FILES ${zeplo_link_dir}/${program} DESTINATION bin)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/share/zeplo.desktop DESTINATION share/applications)
install(FILES ${zeplo_man_pages} DESTINATION share/man/man1)

# The icon is drawn with the skin and rendered, like the skin, by rsvg-convert.
find_program(ZEPLO_RSVG_CONVERT rsvg-convert REQUIRED)
set(zeplo_icon_svg ${CMAKE_SOURCE_DIR}/skin/icon/zeplo.svg)
install(FILES ${zeplo_icon_svg} DESTINATION share/icons/hicolor/scalable/apps)
set(zeplo_icon_outputs)
foreach(size IN ITEMS 48 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/zeplo.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
                     COMMAND ${ZEPLO_RSVG_CONVERT} -w ${size} -h ${size} ${zeplo_icon_svg} -o ${png}
                     DEPENDS ${zeplo_icon_svg})
  list(APPEND zeplo_icon_outputs ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zeplo_icon ALL DEPENDS ${zeplo_icon_outputs})
