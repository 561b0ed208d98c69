# Sourced by the test and example scripts: a fresh Wine prefix, a headless X display and a
# persistent wineserver, all taken down on exit.
kalvo_wine_env() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
  export LC_ALL=C.UTF-8
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d /tmp/kalvo-wine.XXXXXX)
  local display
  for display in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  KALVO_XVFB_PID=$!
  export DISPLAY=":$display"
  trap kalvo_wine_env_stop EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  wineserver -p >/dev/null 2>&1 </dev/null || true
  wineboot -i >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
}
kalvo_wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$KALVO_XVFB_PID" >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
