# The window, its input and sound through SDL2.
add_library(sdl_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sdl_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keymap_sdl.cpp)
target_link_libraries(sdl_frontend PUBLIC headless PRIVATE PkgConfig::SDL2)

# Pictures through memory shared with a local X server, without SDL's round trip per update.
find_package(X11)
if(X11_FOUND AND X11_XShm_FOUND AND TARGET X11::Xext)
  target_sources(sdl_frontend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/x11_image.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/x11_image_presenter.cpp)
  target_link_libraries(sdl_frontend PRIVATE X11::X11 X11::Xext)
  target_compile_definitions(sdl_frontend PRIVATE VGADEMOS_X11_IMAGE)
endif()
set(VGADEMOS_WINDOW_TARGET sdl_frontend)
