# cloud in the gallery (scripts/gallery): forward through the cloud at an even speed, rolling.
gif=6
still=4.74  # two points close by, glowing
script() {
  echo "0.1 button left down"; echo "0.5 button left up"
  every 0.6 0.2 27 "button left down"; every 0.7 0.2 27 "button left up"
  every 0.15 0.2 30 "mouse 5 0"
}
