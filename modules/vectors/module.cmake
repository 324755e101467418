add_module(vectors)
