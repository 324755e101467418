add_program(morph LIBS keys vga vectors)
