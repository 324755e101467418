add_program(wirecube LIBS wire3d wireframe)
