add_module(mouse)
