# Sourced by the checks run under a virtual X display with a window manager.
#
#   prepare_wm_session [tool...]
#       skips (exit 77) without Xvfb, xvfb-run, openbox or the tools named;
#       makes a scratch home (removed on exit) for the program's files.
#   run_wm_session <seconds> < session script
#       runs the script (bash, its values from the environment) on a fresh
#       virtual display once openbox manages it; ends it after that long.
prepare_wm_session() {
  local tool
  for tool in xvfb-run Xvfb openbox "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then echo "no $tool: skipped"; exit 77; fi
  done
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  export TMPDIR="$scratch" HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" JQ_REGISTRY_DIR="$scratch/registry"
  unset QT_QPA_PLATFORM DISPLAY
}

run_wm_session() {
  local seconds="$1"
  {
    cat <<'PRELUDE'
set -u
openbox > "$TMPDIR/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null' EXIT
sleep 1
PRELUDE
    cat
  } > "$scratch/session.sh"
  timeout "$seconds" xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bash "$scratch/session.sh"
}
