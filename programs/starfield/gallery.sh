# starfield in the gallery (scripts/gallery).
gif=3
still=2.5
inspect=2.52  # the replay: a frame comes back from the one block of extended memory
