# The video recordings, read back through FFmpeg's libraries: a test program of its own, so
# that the other tests do not load them.
if(TARGET video_module)
  add_executable(video_tests ${CMAKE_CURRENT_LIST_DIR}/video_test.cpp)
  target_link_libraries(video_tests PRIVATE test_support GTest::gtest_main PkgConfig::FFMPEG)
  add_dependencies(video_tests bounce video_module)
  gtest_discover_tests(video_tests DISCOVERY_TIMEOUT 60)
endif()

find_program(XVFB Xvfb)
if(TARGET video_module AND XVFB)
  add_test(NAME window.video COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_video.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(window.video PROPERTIES TIMEOUT 60 RUN_SERIAL TRUE)
endif()
