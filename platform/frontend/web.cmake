# The browser front end: a canvas, Web Audio and the page's input in place of the SDL window.
# Pictures are not written as files in the browser, so libpng and giflib stay out.
list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/web_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_no_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keymap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_writer.cpp)
