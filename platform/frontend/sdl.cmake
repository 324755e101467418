list(APPEND PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sdl_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keymap_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keymap.cpp)

# Pictures through memory shared with a local X server, without SDL's round trip per update.
find_package(X11)
if(X11_FOUND AND X11_XShm_FOUND AND TARGET X11::Xext)
  list(APPEND PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_image.cpp ${CMAKE_CURRENT_LIST_DIR}/x11_image_presenter.cpp)
  set(PLATFORM_X11_IMAGE ON)
endif()
