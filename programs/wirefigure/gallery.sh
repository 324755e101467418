# wirefigure in the gallery (scripts/gallery).
gif=3
still=3
inspect=3.05  # page 1 shown, page 0 the next to be drawn
