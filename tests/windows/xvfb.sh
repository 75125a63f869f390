# Sourced by the scripts that run the Windows programs under Wine on a display of their own:
# start_xvfb, which records the server in xvfb_pid and uses the caller's log.
# Starts Xvfb on the first free display from :90; sets DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # No auto-repeat: a key's release delayed by a loaded machine would press it again.
    Xvfb ":$n" -nolisten tcp -screen 0 800x600x24 -r >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  log "no free X display"; return 1
}
