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
. "$(dirname "$0")/display_wm_session.sh"
prepare_wm_session

export ROOT="$root" BUILD="$build" CHECK="$check" MODES="$modes" SEED="$seed" SECONDS_WALK="$seconds"
run_wm_session $(( seconds * 3 + 900 )) <<'SESSION'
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
