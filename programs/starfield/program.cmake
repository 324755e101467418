add_program(starfield LIBS keys vga xms vectors)
