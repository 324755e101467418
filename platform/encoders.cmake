# Picture and sound files: PNG (libpng), GIF (giflib), WAV; written whole or not at all.
add_library(encoders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frontend/png_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/temp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/gif_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/wav_writer.cpp)
target_link_libraries(encoders PUBLIC machine PRIVATE PNG::PNG GIF::GIF ZLIB::ZLIB)
