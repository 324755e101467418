# The browser's key names are plain data: tested natively with the key map they feed.
list(APPEND PLATFORM_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/web_keys_test.cpp
  ${PROJECT_SOURCE_DIR}/platform/frontend/web_keys.cpp)
