add_module(wire3d LIBS bgi)
