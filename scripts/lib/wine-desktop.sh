# Sourced by the Wine window tests: a display and a Wine prefix of the test's own, and the
# steps every such test takes. The sourcing script sets `name` (its messages' prefix) and
# `set -euo pipefail` first, and has sourced wine-edition.sh; afterwards $work is its
# temporary folder, DISPLAY and WINEPREFIX point at its own display and a prefix of the
# edition's kind, and $wine runs the edition's programs. Everything is removed when the
# script exits; extra cleanup goes in cleanup_hooks.

# shellcheck source=within.sh
. "$(dirname "${BASH_SOURCE[0]}")/within.sh"
# shellcheck source=wine-com-port.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-com-port.sh"
work=$(mktemp -d)
xvfb_pid=""
cleanup_hooks=()
wine_desktop_cleanup() {
  local hook
  for hook in "${cleanup_hooks[@]}"; do "$hook" || true; done
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap wine_desktop_cleanup EXIT

# Prints the message and the files the test names in $fail_files, then ends the test.
fail_files=()
fail() {
  echo "$name ($edition): $*" >&2
  local file
  for file in "${fail_files[@]}"; do
    [ -f "$file" ] && sed "s|^|  $(basename "$file"): |" "$file" >&2
  done
  exit 1
}

# A display of our own: Xvfb picks a free number and writes it to the descriptor.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&3 || fail "Xvfb did not start"
exec 3<&-
export DISPLAY=:$display WINEPREFIX=$work/prefix WINEDEBUG=-all
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"
# The Chinese captions need a font that holds them, inside the prefix as on a Windows PC.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
# Windows draws menus and message boxes in its own fonts, which on a Chinese PC reach
# Chinese characters through font linking: link Wine's to the Chinese face the same way.
for face in Tahoma "Segoe UI" "MS Shell Dlg" "Microsoft Sans Serif"; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 ||
    fail "the font link of $face could not be set"
done

# The Windows path of the Linux path $1, through Wine's drive Z:.
windows_path() {
  local path
  path=$(readlink -f "$1")
  echo "Z:${path//\//\\}"
}

# The encoder simulator that start_encoder_sim (wine-com-port.sh) starts is stopped when
# the script exits.
sim_pid=""
stop_encoder_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
cleanup_hooks+=(stop_encoder_sim)

# Whether the process $1 has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Waits up to thirty seconds for the process $1 to end; false while it still runs.
await_process_end() { within 30 process_ended "$1"; }

# Whether no visible window is captioned $1.
no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Waits for a visible window whose caption is exactly $1 and prints its id; a minute, as
# a program under Wine on a loaded machine may take long to show its first window.
await_window() {
  timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -1 ||
    fail "no window is called $1"
}

# Sets X, Y, WIDTH and HEIGHT to the screen place and size of the client area of window $1.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

# Clicks the centre of the place "left top width height" given in $1, in the client area
# whose screen place window_geometry last set.
click_at() {
  local left top width height
  read -r left top width height <<<"$1"
  xdotool mousemove $((X + left + width / 2)) $((Y + top + height / 2)) click 1
}

# Waits for a message box captioned $1 and dismisses it with Enter, the pointer over it
# (with no window manager, the keyboard goes to the window under the pointer).
dismiss_message() {
  local box
  box=$(await_window "$1")
  xdotool mousemove --window "$box" 5 5
  xdotool key Return
  within 30 no_window "$1" || fail "the message box $1 stays after Enter"
}
