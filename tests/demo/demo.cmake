# The demo library builds from nothing, its files carry the tags the player shows, and it is built once.
add_test(NAME demo_library COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-demo.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:zeplo-cli>)
