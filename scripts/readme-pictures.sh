#!/usr/bin/env bash
# Makes the README's two pictures from the running programs, so that they show
# what the programs show today:
#   docs/pictures/door-wizard.png    the door wizard on its sample library, a
#                                    cutting door on its page and in the preview
#   docs/pictures/panel-drawing.png  the drafting host after "Чертежи по модели..."
#                                    on the test cabinet, one part's sheet
# Each program runs on a virtual screen of its own (Xvfb with a small window
# manager) with a fresh home folder, driven by real mouse and keyboard events
# (xdotool). Uses the programs of BUILD (default build/test, as make test
# leaves it); builds what is missing there.
#   scripts/readme-pictures.sh            (BUILD=build/run to use a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/test}
OUT=docs/pictures

need() { command -v "$1" >/dev/null 2>&1 || { apt-get install -y -qq "$2" >/dev/null 2>&1 || { apt-get update -qq && apt-get install -y -qq "$2" >/dev/null; }; }; }
need Xvfb xvfb; need xdotool xdotool; need import imagemagick; need openbox openbox

[ -f "$BUILD/build.ninja" ] || { echo "configure $BUILD first (make test does)"; exit 2; }
cmake --build "$BUILD" --target Talvenors Talvenor2D tv_sample_cabinet

work=$(mktemp -d -t pictures.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# A fresh screen, window manager and home folder; sets DISPLAY and HOME.
screen() {
    local dir="$work/$1"; mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/run"; chmod 700 "$dir/run"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 & pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")" HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" \
        XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/run" QT_QPA_PLATFORM=xcb \
        ASAN_OPTIONS=detect_leaks=0
    openbox >"$dir/openbox.log" 2>&1 & pids+=($!)
    sleep 1
}
# Waits until a window whose title matches $1 is shown; prints its id.
window() {
    local id=""
    for _ in $(seq 600); do id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break; sleep 0.2; done
    [ -n "$id" ] || { echo "no window '$1'" >&2; exit 1; }
    echo "$id"
}
# Clicks at x, y within window $1.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

mkdir -p "$OUT"

# The door wizard on the sample library the build ships, the cutting door page.
screen wizard
lib="$HOME/Documents/Vorta10/Образцы дверей.qdl"
"$BUILD/app/exe/Talvenors" "$lib" >"$work/wizard.log" 2>&1 & pids+=($!)
main=$(window "Образцы дверей"); sleep 10
click "$main" 241 74                 # the cutting door page ("Расстекловка")
sleep 20                             # the preview builds the door
import -window root "$OUT/door-wizard.png"

# The drafting host: the drawings of the test cabinet, one part's sheet.
screen host
"$BUILD/tests/tv_sample_cabinet" "$HOME/cabinet.q3d"
"$BUILD/draft2d/host/Talvenor2D" >"$work/host.log" 2>&1 & pids+=($!)
host=$(window "^Talvenor 2D$"); sleep 2
click "$host" 23 10; sleep 1         # "Файл"
xdotool key Down Down Down Down Down Down Return   # "Чертежи по модели..."
window "Открытие файла" >/dev/null; sleep 1
xdotool type --delay 10 "$HOME/cabinet.q3d"; xdotool key Return
window "Создание чертежей и таблиц" >/dev/null; sleep 2; xdotool key Return
window "Тип выходной информации" >/dev/null; sleep 2; xdotool key Return
sleep 30                             # the run and its sheets, cascaded
click "$host" 204 10; sleep 1        # "Окно"
xdotool key 4; sleep 2               # the fourth sheet: the left side
xdotool mousemove 691 276 click --repeat 2 --delay 80 1; sleep 2   # its title bar: maximised
click "$host" 204 10; sleep 1; xdotool key Down Return; sleep 3   # "Показать всё"
import -window "$host" "$OUT/panel-drawing.png"
echo "written: $OUT/door-wizard.png $OUT/panel-drawing.png"
