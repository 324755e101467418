# The browser front end: a canvas, Web Audio and the page's input in place of the SDL window.
# Pictures are not written as files in the browser, so libpng and giflib stay out: the encoders
# are WAV alone, the picture writers say they cannot.
add_library(encoders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/web_no_images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_loader.cpp)  # without the module: says there are no videos
target_link_libraries(encoders PUBLIC machine)
add_library(web_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/web_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_keys.cpp)
target_link_libraries(web_frontend PUBLIC headless)
set(VGADEMOS_WINDOW_TARGET web_frontend)
