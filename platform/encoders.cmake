list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frontend/png_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/temp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/gif_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/wav_writer.cpp)
