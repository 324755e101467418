# Picture and sound files: PNG (libpng), GIF (giflib), WAV; written whole or not at all.
add_library(encoders STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frontend/png_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/temp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/gif_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/wav_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frontend/video_loader.cpp)
target_link_libraries(encoders PUBLIC machine PRIVATE PNG::PNG GIF::GIF ZLIB::ZLIB)

# Videos with sound (video_recorder.h) through FFmpeg's libraries, in a module of their own that
# a program loads only when it records one; without the libraries the build has no videos.
option(VGADEMOS_VIDEO "Record .mp4 and .webm videos through FFmpeg's libraries, where they are found" ON)
if(VGADEMOS_VIDEO)
  pkg_check_modules(FFMPEG IMPORTED_TARGET GLOBAL libavcodec libavformat libavutil libswscale libswresample)
endif()
if(VGADEMOS_VIDEO AND FFMPEG_FOUND)
  add_library(video_module MODULE ${CMAKE_CURRENT_LIST_DIR}/frontend/video_encoder.cpp)
  set_target_properties(video_module PROPERTIES OUTPUT_NAME vgademos-video PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} CXX_VISIBILITY_PRESET hidden)
  target_include_directories(video_module PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(video_module PRIVATE PkgConfig::FFMPEG)
  target_compile_definitions(video_module PRIVATE VGADEMOS_BUILD_ID="${VGADEMOS_BUILD_ID}")
  install(TARGETS video_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vgademos)
  target_compile_definitions(encoders PRIVATE VGADEMOS_VIDEO=1 VGADEMOS_BUILD_ID="${VGADEMOS_BUILD_ID}")
  target_link_libraries(encoders PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(encoders video_module)
elseif(VGADEMOS_VIDEO)
  message(STATUS "FFmpeg's libraries not found (libavcodec-dev, libavformat-dev, libswscale-dev, libswresample-dev): no video recording")
endif()
