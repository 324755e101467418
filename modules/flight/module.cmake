add_module(flight LIBS keys mouse vectors)
