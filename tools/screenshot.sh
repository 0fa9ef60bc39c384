#!/usr/bin/env bash
# Screenshots of the window under a private Xvfb: the opening page, then the pages reachable
# by clicks alone (login, local folder, new account). With QT_SCALE_FACTOR set to a whole
# number the screen and the shots are that many times larger, as on a HiDPI screen.
# usage: [QT_SCALE_FACTOR=2] tools/screenshot.sh BUILD_DIR OUT_DIR [DISPLAY_NUMBER]
set -euo pipefail

BUILD="${1:?build folder}"
OUT="${2:?output folder}"
NUMBER="${3:-97}"
export DISPLAY=":$NUMBER"
SCALE="${QT_SCALE_FACTOR:-1}"
case "$SCALE" in
    [1-4]) ;;
    *) echo "screenshot.sh: QT_SCALE_FACTOR must be a whole number from 1 to 4" >&2; exit 2 ;;
esac

mkdir -p "$OUT"
WORK="$(mktemp -d)"
cp "$BUILD/src/integrador.bin" "$WORK/"

Xvfb "$DISPLAY" -screen 0 "$((1280 * SCALE))x$((800 * SCALE))x24" >/dev/null 2>&1 &
XVFB=$!
APP=""
cleanup() {
    [ -n "$APP" ] && kill "$APP" 2>/dev/null || true
    kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

wait_for() {  # wait_for COMMAND...: up to 10 s
    for _ in $(seq 1 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

wait_for xdpyinfo
(cd "$WORK" && exec ./integrador.bin) &
APP=$!
wait_for xdotool search --pid "$APP"
sleep 1

# The window is centred: its top-left corner on a 1280 x 800 screen (in the window's pixels).
LEFT=$(( (1280 - 870) / 2 * SCALE ))
TOP=$(( (800 - 520) / 2 * SCALE ))
click() { xdotool mousemove $((LEFT + $1 * SCALE)) $((TOP + $2 * SCALE)) click 1; sleep 0.5; }
shot() { import -window root -crop "$((870 * SCALE))x$((520 * SCALE))+$LEFT+$TOP" "$OUT/$1.png"; }

shot 6-abertura
click 300 200   # the opening picture
shot 0-default
click 804 79    # btGen
shot 2-loadadv
click 804 294   # btMav, not logged in: the login page
click 685 159   # btUsr
shot 4-novaconta
echo "screenshots in $OUT"
