# Sourced by the package tests: checks on the program's window by its pixels,
# in a screenshot of it (640 x 445, as the editor lays it out).
#
# Text weight is told by stroke width: twice the ink of the text over the
# length of its edges, both summed over each pixel's coverage between the
# background (the commonest grey) and the text's colour (the darkest grey),
# so text of any colour can be compared with text of another.

convert=/usr/bin/convert # ImageMagick's, whatever else PATH has under that name

# ink_and_edge IMAGE GEOMETRY -> "ink edge" of the text in that part of the image ("0 0" without text)
ink_and_edge() {
  "$convert" "$1" -crop "$2" +repage -colorspace gray -depth 8 txt:- | awk -F'[,:() ]+' '
    NR > 1 { v[$1, $2] = $4; if ($1 + 1 > w) w = $1 + 1; if ($2 + 1 > h) h = $2 + 1; count[$4]++ }
    END {
      for (g in count) if (count[g] > most) { most = count[g]; paper = g }
      dark = paper
      for (g in count) if (g + 0 < dark + 0) dark = g
      if (paper - dark < 40) { print "0 0"; exit }
      for (y = 0; y < h; y++) for (x = 0; x < w; x++) {
        c[x, y] = (paper - v[x, y]) / (paper - dark)
        if (c[x, y] < 0) c[x, y] = 0
        ink += c[x, y]
      }
      for (y = 0; y < h; y++) for (x = 0; x < w; x++) {
        if (x + 1 < w) edge += (c[x, y] > c[x + 1, y]) ? c[x, y] - c[x + 1, y] : c[x + 1, y] - c[x, y]
        if (y + 1 < h) edge += (c[x, y] > c[x, y + 1]) ? c[x, y] - c[x, y + 1] : c[x, y + 1] - c[x, y]
      }
      print ink, edge
    }'
}

# stroke_width IMAGE GEOMETRY... -> mean stroke width in pixels of the text in those parts
stroke_width() {
  local image=$1 geometry
  shift
  for geometry in "$@"; do ink_and_edge "$image" "$geometry"; done |
    awk '{ ink += $1; edge += $2 } END { printf "%.3f\n", (edge > 0 ? 2 * ink / edge : 0) }'
}

# text_pixels IMAGE GEOMETRY -> pixels at least half as dark as the darkest, against the background
text_pixels() {
  "$convert" "$1" -crop "$2" +repage -colorspace gray -depth 8 txt:- | awk -F'[,:() ]+' '
    NR > 1 { v[n++] = $4; count[$4]++ }
    END {
      for (g in count) if (count[g] > most) { most = count[g]; paper = g }
      dark = paper
      for (g in count) if (g + 0 < dark + 0) dark = g
      for (i = 0; i < n; i++) if (paper - dark >= 40 && paper - v[i] >= (paper - dark) / 2) found++
      print found + 0
    }'
}

# accent_pixels IMAGE GEOMETRY -> pixels tinted with the program's green accent
accent_pixels() {
  "$convert" "$1" -crop "$2" +repage -fx "(g-r>0.11 && g-b>0.04) ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:
}

# The status line along the bottom of the preview and the left column's
# section labels (LAUNCHPAD, STYLE, BOOST in Audio mode).
status_line_area=416x16+208+427
label_areas=(164x16+14+50 164x16+14+110 164x16+14+189)

# check_status_and_labels IMAGE WHAT: the status line says something, and the
# section labels are emphasised (accent colour, heavier than the status
# line's text of the same size). Calls fail on a miss.
check_status_and_labels() {
  local image=$1 what=$2 pixels area label body
  pixels=$(text_pixels "$image" "$status_line_area")
  ((pixels >= 60)) || fail "$what: the status line is empty ($pixels text pixels)"
  for area in "${label_areas[@]}"; do
    pixels=$(accent_pixels "$image" "$area")
    ((pixels >= 20)) || fail "$what: the section label at $area is not in the accent colour ($pixels pixels)"
  done
  label=$(stroke_width "$image" "${label_areas[@]}")
  body=$(stroke_width "$image" "$status_line_area")
  awk -v l="$label" -v b="$body" 'BEGIN { exit !(b > 0 && l >= 1.05 * b) }' ||
    fail "$what: section labels are no heavier than body text (strokes $label px against $body px)"
  echo "$what: status line and labels drawn (label strokes $label px, body $body px)"
}

# check_window_pixels WINDOW WHAT SHOT: screenshots of the window until the
# status line and the emphasised labels are there (a first paint may come
# before the editor's first update; a bound for a loaded machine), then the
# checks above on the last one, kept in SHOT.
check_window_pixels() {
  local window=$1 what=$2 shot=$3
  for _ in $(seq 80); do
    if /usr/bin/import -window "$window" "$shot" 2>/dev/null &&
      (($(text_pixels "$shot" "$status_line_area") >= 60 && $(accent_pixels "$shot" "${label_areas[0]}") >= 20)); then
      break
    fi
    sleep 0.25
  done
  [[ -f $shot ]] || fail "$what: no screenshot of the window"
  check_status_and_labels "$shot" "$what"
}
