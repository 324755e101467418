# bounce in the gallery (scripts/gallery): squashed on the floor, half-way from blue to green.
gif=2.5
still=2.95
