# maze in the gallery (scripts/gallery): forward along the corridor, left round the corner past a
# wall, then right.
gif=3.6
still=2.6     # a wall's corner close by on the left
inspect=2.85  # the next view already composed in bank 1, waiting for a key
script() {
  every 0.2 0.1 12 "key Up"; every 1.4 0.1 3 "key Left"; every 1.7 0.1 10 "key Up"
  every 2.7 0.1 3 "key Right"; every 3.0 0.1 4 "key Up"
}
