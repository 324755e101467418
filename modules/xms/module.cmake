add_module(xms)
