add_program(ring LIBS keys vga mouse vectors flight)
