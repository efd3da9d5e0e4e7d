# The window managers the global shortcuts and window tools are tested and measured under, for
# scripts/run-wm-tests and scripts/bench-windows. Sourced after private-desktop.sh, with DISPLAY set
# to a private server, HOME and the XDG folders pointing at scratch folders (each manager reads its
# settings there, never the user's), a session bus running, and an array pids to add to.

# Every manager, in the order runs go through them; i3 tiles.
window_managers_all="openbox icewm xfwm4 fluxbox marco i3"

# private_manager NAME: starts NAME as the only window manager and waits until it has published itself
# (_NET_SUPPORTING_WM_CHECK); its output goes to $HOME/NAME.log. Fails (the caller's fail) otherwise.
private_manager() {
  local name=$1 log="$HOME/$1.log" attempt wm_pid
  # A start that ends at once (it lost a race with the server on a busy machine) is made again.
  for attempt in 1 2 3; do
    case "$name" in
      openbox) openbox --sm-disable >"$log" 2>&1 & ;;
      icewm) icewm >"$log" 2>&1 & ;;
      xfwm4) xfwm4 --compositor=off --sm-client-disable >"$log" 2>&1 & ;;
      # Its default style has fbsetbg draw a wallpaper, which fails on a bare server and puts up an
      # xmessage saying so, seconds later: that window takes the focus, and the keys then arrange it.
      fluxbox)
        mkdir -p "$HOME/.fluxbox" && printf 'background: none\n' >"$HOME/.fluxbox/overlay"
        fluxbox -no-slit -no-toolbar >"$log" 2>&1 & ;;
      # marco reads its settings through GSettings: kept in memory, so no dconf database is written.
      marco) GSETTINGS_BACKEND=memory marco --no-composite --sm-disable >"$log" 2>&1 & ;;
      i3) printf 'font pango:monospace 8\n' >"$HOME/i3.config"; i3 -c "$HOME/i3.config" >"$log" 2>&1 & ;;
      *) fail "no way to start the window manager \"$name\"." ;;
    esac
    wm_pid=$!
    pids+=($wm_pid)
    for _ in $(seq 1 200); do
      private_wm_ready && return 0
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  done
  cat "$log" >&2
  fail "$name did not start as the window manager on $DISPLAY."
}
