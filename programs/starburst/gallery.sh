# starburst in the gallery (scripts/gallery): the burst just after the start, bank 1 shown and
# the frame before still in bank 0.
gif=3
still=0.12
