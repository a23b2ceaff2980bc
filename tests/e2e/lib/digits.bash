# Reads the player's big digits back from the pane's screen: the track number and the time
# as the three-row glyphs show them. Source it after tmux.bash (it uses screen).

# The glyph of the big digit whose top-left cell is at row 5 and the column, read from a
# screen capture: 0-9, - for a dash, ? for anything else.
glyph() {
    local capture=$1 column=$2 r5 r6 r7
    r5=$(sed -n 6p <<<"$capture")
    r6=$(sed -n 7p <<<"$capture")
    r7=$(sed -n 8p <<<"$capture")
    case "${r5:column:3}|${r6:column:3}|${r7:column:3}" in
        "▄▄▄|█ █|█▄█") echo 0 ;; "  ▄|  █|  █") echo 1 ;; "▄▄▄|▄▄█|█▄▄") echo 2 ;;
        "▄▄▄|▄▄█|▄▄█") echo 3 ;; "▄ ▄|█▄█|  █") echo 4 ;; "▄▄▄|█▄▄|▄▄█") echo 5 ;;
        "▄▄▄|█▄▄|█▄█") echo 6 ;; "▄▄▄|  █|  █") echo 7 ;; "▄▄▄|█▄█|█▄█") echo 8 ;;
        "▄▄▄|█▄█|▄▄█") echo 9 ;; "   |▄▄▄|   ") echo - ;; *) echo "?" ;;
    esac
}

# "MM:SS" as the time digits show it, and the two track digits.
time_shown() {
    local capture
    capture=$(screen)
    echo "$(glyph "$capture" 30)$(glyph "$capture" 34):$(glyph "$capture" 40)$(glyph "$capture" 44)"
}
track_shown() {
    local capture
    capture=$(screen)
    echo "$(glyph "$capture" 18)$(glyph "$capture" 22)"
}
