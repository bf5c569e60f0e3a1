# The default skin's pictures: present, of the shapes the layout relies on, and reproducible from their SVGs.
add_test(NAME skin_pictures COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-skin.sh ${CMAKE_SOURCE_DIR})
# The example translations: every entry is one the text table reads.
add_test(NAME skin_translations COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-lang.sh ${CMAKE_SOURCE_DIR})
