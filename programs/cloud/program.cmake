add_program(cloud LIBS keys vga mouse vectors flight)
