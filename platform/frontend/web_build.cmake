# Settings of the browser build (Emscripten), read before any target exists. The asset generators
# come from a native build (VGADEMOS_HOST_BUILD_DIR), which also draws the still pictures of the
# index page; scripts/web makes both.
set(VGADEMOS_HOST_BUILD_DIR "" CACHE PATH "A native build of this project (its tools and programs)")
if(NOT EXISTS "${VGADEMOS_HOST_BUILD_DIR}/tools")
  message(FATAL_ERROR "The browser build needs a native build: -DVGADEMOS_HOST_BUILD_DIR=<dir> "
                      "(scripts/web makes one in build/)")
endif()
set(VGADEMOS_HOST_TOOLS_DIR ${VGADEMOS_HOST_BUILD_DIR}/tools)
set(VGADEMOS_TESTS OFF)
set(VGADEMOS_BENCHMARKS OFF)
set(VGADEMOS_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${VGADEMOS_SITE_DIR})

# Programs leave by throwing ProgramExit, so C++ exceptions must work.
add_compile_options(-fexceptions)
# Asyncify lets the machine hand control to the browser where it would sleep and carry on later
# exactly there. The page starts main itself (frontend.js), so that it learns when and how the
# program ended.
add_link_options(-fexceptions -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sINVOKE_RUN=0
                 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMINIFY_HTML=0)
