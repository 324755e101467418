add_program(fireworks LIBS keys vga fireworks_picture_data)
