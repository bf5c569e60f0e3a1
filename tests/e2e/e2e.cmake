# The player driven through a private X server, as a person would drive it.
find_program(ZEPLO_XVFB_RUN xvfb-run)
find_program(ZEPLO_XDOTOOL xdotool)
find_package(Python3 COMPONENTS Interpreter)
if(ZEPLO_XVFB_RUN AND ZEPLO_XDOTOOL AND Python3_Interpreter_FOUND)
  add_test(NAME zeplo_end_to_end
           COMMAND ${ZEPLO_XVFB_RUN} -a -s "-screen 0 640x720x24"
                   ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/end_to_end.py
                   --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(zeplo_end_to_end PROPERTIES TIMEOUT 300)
  # Folders and tracks deleted under the player, stray pointer events and held keys. The X screen is
  # larger than the window, so that the pointer can leave it.
  add_test(NAME zeplo_end_to_end_bad_input
           COMMAND ${ZEPLO_XVFB_RUN} -a -s "-screen 0 640x720x24"
                   ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/bad_input.py
                   --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(zeplo_end_to_end_bad_input PROPERTIES TIMEOUT 120)
  # Calls through the simulated phone line pause and resume the music.
  add_test(NAME zeplo_end_to_end_calls
           COMMAND ${ZEPLO_XVFB_RUN} -a -s "-screen 0 640x720x24"
                   ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/device_calls.py
                   --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(zeplo_end_to_end_calls PROPERTIES TIMEOUT 120)
endif()
