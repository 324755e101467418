# The flight camera belongs to ring and serves cloud too: one library that both link.
add_library(flight_camera STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ring/camera/camera.cpp)
target_link_libraries(flight_camera PUBLIC keys mouse vectors platform)
add_program(ring LIBS keys vga mouse vectors flight_camera)
