add_module(wireframe LIBS wire3d)
