# zeplo-post lands in build/ beside the player.
add_executable(zeplo-post ZeploPost.cpp)
target_link_libraries(zeplo-post PRIVATE zeplo_platform_ipc)
