vgademos_generated_library(maze_image_data maze_texture_gen "Drawing the maze textures")
add_program(maze LIBS keys vga mouse maze_image_data)
