add_program(wirefigure LIBS wire3d wireframe)
