add_module(keys)
