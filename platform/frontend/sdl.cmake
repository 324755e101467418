# The window, its input and sound through SDL2, compiled position-independent: it goes into the
# window module below, which a program loads only when it opens a window; the tests link it as
# it is.
add_library(sdl_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sdl_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canvas_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_presenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keymap_sdl.cpp)
set_target_properties(sdl_frontend PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(sdl_frontend PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sdl_frontend PUBLIC keymap rom_fonts PRIVATE PkgConfig::SDL2)

# Pictures through memory shared with a local X server, without SDL's round trip per update.
find_package(X11)
if(X11_FOUND AND X11_XShm_FOUND AND TARGET X11::Xext)
  target_sources(sdl_frontend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/x11_image.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/x11_image_presenter.cpp ${CMAKE_CURRENT_LIST_DIR}/x11_connection.cpp)
  target_link_libraries(sdl_frontend PRIVATE X11::X11 X11::Xext)
  target_compile_definitions(sdl_frontend PRIVATE VGADEMOS_X11_IMAGE)
endif()

# The window module (window_module.h): the window and what it needs, all of it hidden but its two
# entry points, beside the programs in the build and in the installation.
add_library(window_module MODULE ${CMAKE_CURRENT_LIST_DIR}/window_module.cpp)
set_target_properties(window_module PROPERTIES OUTPUT_NAME vgademos-window PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} CXX_VISIBILITY_PRESET hidden)
target_link_libraries(window_module PRIVATE sdl_frontend)
target_link_options(window_module PRIVATE -Wl,--exclude-libs,ALL)
# How it was built, in both the module and the programs' side that checks it before loading it.
set(VGADEMOS_BUILD_KIND "${VGADEMOS_BUILD_ID} ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_BUILD_TYPE} sanitize=${VGADEMOS_SANITIZE}")
target_compile_definitions(window_module PRIVATE VGADEMOS_BUILD_ID="${VGADEMOS_BUILD_ID}"
                           VGADEMOS_BUILD_KIND="${VGADEMOS_BUILD_KIND}")
install(TARGETS window_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vgademos)

# The programs' side: finds and loads the module when a window is asked for.
add_library(window_loader STATIC ${CMAKE_CURRENT_LIST_DIR}/window_loader.cpp)
target_include_directories(window_loader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(window_loader PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(window_loader PRIVATE VGADEMOS_BUILD_ID="${VGADEMOS_BUILD_ID}"
                           VGADEMOS_BUILD_KIND="${VGADEMOS_BUILD_KIND}")
add_dependencies(window_loader window_module)
set(VGADEMOS_WINDOW_TARGET window_loader)
