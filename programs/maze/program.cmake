add_program(maze LIBS keys vga mouse maze_image_data)
