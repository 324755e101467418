# The graphics library: linked by the programs that draw through it, on the program side of
# the machine like a module. Its driver files are written at build time (tools/).
add_library(bgi STATIC
  ${CMAKE_CURRENT_LIST_DIR}/graph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_file.cpp)
target_link_libraries(bgi PUBLIC machine)
vgademos_program_side(bgi)
add_dependencies(bgi bgi_drivers)
