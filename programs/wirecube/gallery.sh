# wirecube in the gallery (scripts/gallery); inspected in write mode 2, the bit mask at two pixels
# of a byte.
gif=2
still=1.5
