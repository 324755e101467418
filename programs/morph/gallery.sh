# morph in the gallery (scripts/gallery): turned to show three faces, morphed step by step into
# a sphere, then as wireframe.
gif=5.4
still=2.7  # half-way from cube to sphere
script() {
  every 0.05 0.03 16 "key +"; every 0.6 0.03 12 "key Down"; every 1.5 0.3 11 "key t"
  echo "4.8 key f"
}
