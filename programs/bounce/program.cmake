add_program(bounce LIBS keys vga vectors xms)
