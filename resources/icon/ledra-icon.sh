#!/bin/sh
# Draws the program's icon as SVG on stdout: the Launchpad's 8x8 pads on a dark
# tile, lit as eight meters (green, then amber, red at the top), as Ledra lights them.
# The build rasterises it (resources/CMakeLists.txt); the same script gives the same picture.
set -eu

LC_ALL=C awk 'BEGIN {
  size = 256; pitch = 26.5; pad = 22; radius = 4
  margin = (size - 7 * pitch - pad) / 2
  split("3 6 8 5 7 4 6 2", height, " ")   # lit pads per column, left to right
  unlit = "#34342F"
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", size, size, size, size
  print "  <title>Ledra</title>"
  printf "  <rect x=\"4\" y=\"4\" width=\"%d\" height=\"%d\" rx=\"40\" fill=\"#1A1A18\"/>\n", size - 8, size - 8
  for (column = 0; column < 8; column++) {
    for (row = 0; row < 8; row++) {      # row 0 is the bottom
      colour = unlit
      if (row < height[column + 1])
        colour = row == 7 ? "#E8402E" : row >= 5 ? "#F2B01E" : "#2FBF5A"
      x = margin + column * pitch
      y = size - margin - pad - row * pitch
      printf "  <rect x=\"%.1f\" y=\"%.1f\" width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"%s\"/>\n", x, y, pad, pad, radius, colour
    }
  }
  print "</svg>"
}'
