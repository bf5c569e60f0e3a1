# The man pages and the --help texts, both made from one page source per program
# (share/man/NAME.page) by tools/help/make-help.py, so that they never disagree. The texts are headers
# in build/generated/help/ (zeplo_help.h, zeplo_cli_help.h, zeplo_post_help.h) that the programs
# include through zeplo_help; the pages are installed from there.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(zeplo_help_dir ${CMAKE_BINARY_DIR}/generated/help)
set(zeplo_man_pages)
set(zeplo_help_outputs)
foreach(program IN ITEMS zeplo zeplo-cli zeplo-post)
  string(REPLACE "-" "_" header ${program})
  set(page ${CMAKE_SOURCE_DIR}/share/man/${program}.page)
  set(man ${zeplo_help_dir}/${program}.1)
  set(text ${zeplo_help_dir}/${header}_help.h)
  add_custom_command(OUTPUT ${man} ${text}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${zeplo_help_dir}
                     COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/help/make-help.py ${page}
                             ${PROJECT_VERSION} ${man} ${text}
                     DEPENDS ${page} ${CMAKE_SOURCE_DIR}/tools/help/make-help.py)
  list(APPEND zeplo_man_pages ${man})
  list(APPEND zeplo_help_outputs ${man} ${text})
endforeach()
add_custom_target(zeplo_help_texts ALL DEPENDS ${zeplo_help_outputs})
add_library(zeplo_help INTERFACE)
target_include_directories(zeplo_help INTERFACE ${zeplo_help_dir})
add_dependencies(zeplo_help zeplo_help_texts)
