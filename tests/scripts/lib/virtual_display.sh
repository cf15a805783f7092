# Sourced by the scripted tests: start_virtual_display <work dir> <WxHxD>
# starts Xvfb on a free display (Xvfb picks it and writes its number),
# exports DISPLAY and sets XPID; the caller kills XPID when done.
start_virtual_display() {
  local work="$1" screen="$2"
  command -v Xvfb >/dev/null || { echo "missing Xvfb"; return 1; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  XPID=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  # Window titles are UTF-8 ("Untitled — Tolvane"): xdotool reads them
  # through the locale.
  export LC_ALL=C.UTF-8
}
