add_program(starburst LIBS keys vga)
