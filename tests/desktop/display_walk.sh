#!/usr/bin/env bash
# The program under a virtual X display with a window manager, beside the
# simulator (scripts/with_simulator, TCP), driven by desktop_walk_check: the
# modal windows with the side windows open, the first click after a box, and
# a seeded walk of random user actions. Exits 77 (skipped) without Xvfb or
# openbox.
#
#   display_walk.sh <repository root> <build dir> <desktop_walk_check> <seed> <walk seconds> [modes...]
#
# The modes default to "modals first_click walk"; JQ_WALK_KEEP=DIR keeps the
# simulator's request log and the check's output there.
set -u
root="$1"; build="$2"; check="$3"; seed="$4"; seconds="$5"; shift 5
modes="${*:-modals first_click walk}"
for tool in xvfb-run Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then echo "no $tool: skipped"; exit 77; fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch" HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" JQ_REGISTRY_DIR="$scratch/registry"
unset QT_QPA_PLATFORM DISPLAY

cat > "$scratch/session.sh" <<'SESSION'
set -u
openbox > "$TMPDIR/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null' EXIT
sleep 1
status=0
for mode in $MODES; do
  echo "== $mode"
  export JQ_WALK_FOLDER="$TMPDIR/$mode"
  mkdir -p "$JQ_WALK_FOLDER"
  export JQSIM_LOG="$TMPDIR/sim_$mode.log" JQ_WALK_PICTURES="${JQ_WALK_KEEP:-}"
  args=("$mode")
  [ "$mode" = walk ] && args+=("$SEED" "$SECONDS_WALK")
  limit=$(( ${SECONDS_WALK} * 3 + 240 ))
  timeout "$limit" "$ROOT/scripts/with_simulator" "$BUILD" "$CHECK" "${args[@]}" \
    || { echo "FAILED: $mode (exit $?)"; status=1; }
  [ -n "${JQ_WALK_KEEP:-}" ] && cp "$JQSIM_LOG" "$JQ_WALK_KEEP/" 2>/dev/null
done
exit $status
SESSION
ROOT="$root" BUILD="$build" CHECK="$check" MODES="$modes" SEED="$seed" SECONDS_WALK="$seconds" \
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bash "$scratch/session.sh"
