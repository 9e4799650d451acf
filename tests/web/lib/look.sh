#!/usr/bin/env bash
# look.sh WHAT SHOT [ARGS...]: one measurement of a canvas screenshot with the helpers of the
# real-window tests (tests/realwindow/lib/xtest.bash), the screen taken as the screenshot's size.
#   text SHOT X Y SIZE TEXT   match (NCC) of TEXT drawn in the game's font at world (X, Y)
#   rmse SHOT OTHER [GEOM]     normalised RMSE of the two pictures (within GEOM, else all of it)
#   rmse_without SHOT OTHER X Y Z W H   as rmse, a world rectangle blanked in both first
#   menu SHOT                  main-menu highlight ("hnnnnn") and the title region's RMSE
#   muzzle SHOT                share of muzzle-flash pixels above the virus's starting place
#   colour SHOT                saturation of the virus at its starting place
#   virus SHOT                 the virus's horizontal centre in world units, or "none"
#   box SHOT X Y Z W H         the screen rectangle of a world rectangle
# Needs RUN_DIR and TOOLS_DIR; LOOK_CACHE (optional) keeps the expected menu pictures.
set -u
what=$1
shot=$2
shift 2
source "$(dirname "$0")/../../realwindow/lib/xtest.bash"
read -r SCREEN_W SCREEN_H <<<"$(/usr/bin/identify -format '%w %h' "$shot")" ||
    fail "cannot read $shot"

case $what in
text) text_score "$shot" "$@" ;;
rmse) region_rmse "$shot" "$1" "${2:-${SCREEN_W}x${SCREEN_H}+0+0}" ;;
rmse_without)
    hole=$(world_box "${@:2}")
    w=${hole%%x*} rest=${hole#*x}
    h=${rest%%[+-]*} rest=${rest#"$h"}
    read -r l t <<<"$(echo "$rest" | sed 's/^\([+-][0-9]*\)\([+-][0-9]*\)$/\1 \2/')"
    draw="rectangle $((l)),$((t)) $((l + w - 1)),$((t + h - 1))"
    /usr/bin/convert "$shot" -fill black -draw "$draw" "$WORK_DIR/a.png" &&
        /usr/bin/convert "$1" -fill black -draw "$draw" "$WORK_DIR/b.png" ||
        fail "cannot blank $hole"
    region_rmse "$WORK_DIR/a.png" "$WORK_DIR/b.png" "${SCREEN_W}x${SCREEN_H}+0+0"
    ;;
menu)
    cache=${LOOK_CACHE:-}
    key="${SCREEN_W}x${SCREEN_H}"
    if [ -n "$cache" ] && [ -s "$cache/menu_normal_$key.png" ] && [ -s "$cache/menu_highlighted_$key.png" ]; then
        cp "$cache/menu_normal_$key.png" "$WORK_DIR/menu_normal.png"
        cp "$cache/menu_highlighted_$key.png" "$WORK_DIR/menu_highlighted.png"
    else
        make_menu_pictures
        if [ -n "$cache" ]; then
            mkdir -p "$cache"
            cp "$WORK_DIR/menu_normal.png" "$cache/menu_normal_$key.png"
            cp "$WORK_DIR/menu_highlighted.png" "$cache/menu_highlighted_$key.png"
        fi
    fi
    menu_state "$shot"
    ;;
muzzle) muzzle_flash "$shot" ;;
colour) virus_colour "$shot" ;;
virus) virus_x "$shot" ;;
box) world_box "$@" ;;
*) fail "look.sh: unknown measurement $what" ;;
esac
