list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/encoders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker_test.cpp)
