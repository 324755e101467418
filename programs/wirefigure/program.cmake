add_program(wirefigure LIBS wirecube_lib wire3d)
