add_module(vga LIBS keys)
