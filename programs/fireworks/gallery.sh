# fireworks in the gallery (scripts/gallery): the ring of particles with the flying picture
# beside it, bank 0 shown while the next frame is drawn into bank 1.
gif=4.5
still=1.1
