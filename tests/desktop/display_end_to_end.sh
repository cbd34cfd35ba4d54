#!/usr/bin/env bash
# The whole program end to end under a virtual X display with a window
# manager: for each link (TCP, the pty, USB through the simulated HID device)
# scripts/with_simulator starts the simulator and the check drives the
# program with synthesised input, starts it once without opening anything
# (its remembered state must stay byte for byte), then once more to find its
# settings and remembered state intact. The simulator's request log is
# checked by the check itself after every action; the pictures of every
# window land in the picture folder. Exits 77 (skipped) without Xvfb,
# openbox or xprop.
#
#   display_end_to_end.sh <repository root> <build dir> <desktop_end_to_end_check> <script file> <picture folder>
set -u
root="$1"; build="$2"; check="$3"; script="$4"; pictures="$5"
. "$(dirname "$0")/display_wm_session.sh"
prepare_wm_session xprop
mkdir -p "$pictures/end_to_end"
export JQ_E2E_SETTINGS="$scratch/settings" JQ_E2E_SCRIPT="$scratch/script.txt"
mkdir -p "$JQ_E2E_SETTINGS"
cp "$script" "$JQ_E2E_SCRIPT"

export ROOT="$root" BUILD="$build" CHECK="$check" PICTURES="$pictures/end_to_end"
run_wm_session 600 <<'SESSION'
status=0
for link in ${JQ_E2E_LINKS:-tcp pty usb}; do
  for phase in first plain again; do
    echo "== $link, $phase run"
    export JQSIM_LOG="$TMPDIR/sim_${link}_$phase.log"
    timeout ${JQ_E2E_RUN_TIMEOUT:-90} "$ROOT/scripts/with_simulator" "$BUILD" "$CHECK" "$link" "$phase" "$PICTURES" \
      "$TMPDIR/state_$link" || { echo "FAILED: $link, $phase run (exit $?)"; status=1; }
  done
done
exit $status
SESSION
