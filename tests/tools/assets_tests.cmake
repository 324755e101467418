# Tests of the build-time assets; they link rom_fonts, fireworks_picture_data, maze_image_data.
list(APPEND TOOLS_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_test.cpp)
