# ring in the gallery (scripts/gallery): backwards up out of the ring, pitching down and rolling,
# to see it whole.
gif=4.2
still=3.8  # the whole ring, slanting away, its gap at the top; page 1 shown, the map mask at one plane
script() {
  echo "0.1 button right down"; echo "3.8 button right up"
  every 0.1 0.1 13 "mouse 0 -20"; every 0.15 0.2 15 "mouse 6 0"
}
