vgademos_generated_library(fireworks_picture_data fireworks_picture_gen "Drawing the fireworks picture")
add_program(fireworks LIBS keys vga fireworks_picture_data)
