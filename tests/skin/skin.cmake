# The default skin's pictures: present, of the shapes the layout relies on, and reproducible from their SVGs.
add_test(NAME skin_pictures COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-skin.sh ${CMAKE_SOURCE_DIR})
