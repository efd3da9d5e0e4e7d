# Private desktop for the test and benchmark scripts: an X server, openbox as its window manager and
# a session bus, none of them the user's. Sourced, not run. The caller defines fail() (prints the
# reason and exits) and an array pids whose processes it stops on exit.

# private_x FIRST LAST GEOMETRY: starts Xvfb on the first free display number in FIRST..LAST and
# exports DISPLAY once the server answers a client (its socket appears before it takes connections).
# Another run may take the same free number a moment earlier: then this server exits at once, or the
# number's lock names the other's process, and the next number is tried, so that two runs never share
# one server (whose client would otherwise answer for ours).
private_x() {
  local first=$1 last=$2 geometry=$3 n pid
  for n in $(seq "$first" "$last"); do
    [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] || continue
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ "$( { tr -d ' \n' < "/tmp/.X$n-lock"; } 2>/dev/null)" = "$pid" ] && DISPLAY=":$n" xprop -root >/dev/null 2>&1; then
        pids+=($pid)
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
  done
  fail "no private X server (Xvfb) could start on a free display number between :$first and :$last."
}

# private_openbox: starts openbox on DISPLAY and waits until it has published itself as the EWMH
# window manager. On a machine still busy from a build that can take several seconds, and a start
# that ends at once (it lost a race with the server) is made again.
private_openbox() {
  local log attempt wm_pid
  log=$(mktemp)
  for attempt in 1 2 3; do
    openbox --sm-disable >"$log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
    for _ in $(seq 1 200); do
      private_wm_ready && { rm -f "$log"; return 0; }
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  done
  cat "$log" >&2
  rm -f "$log"
  fail "openbox did not start as the window manager on $DISPLAY."
}
private_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# private_session_bus: starts a session bus of its own and exports its address.
private_session_bus() {
  local address_file
  unset DBUS_SESSION_BUS_ADDRESS
  address_file=$(mktemp)
  if dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$address_file" 4>"$address_file.pid" \
      >/dev/null 2>&1; then
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
    pids+=($(cat "$address_file.pid"))
  fi
  rm -f "$address_file" "$address_file.pid"
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "the private session bus (dbus-daemon --session) did not start."
}

# private_stop: stops the processes in pids, the last started first, so a window manager goes before
# its server (fluxbox that has lost its server can sit with SIGTERM blocked), and kills whatever is
# still there 3 s later, so a stop never waits without end.
private_stop() {
  local i p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for _ in $(seq 1 30); do
    local left=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" -eq 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
}
