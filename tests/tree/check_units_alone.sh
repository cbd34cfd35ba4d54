#!/usr/bin/env bash
# check_units_alone.sh BUILD_DIR SOURCE_DIR [UNIT...]: each production unit that a
# unity batch includes compiles alone with its target's flags (syntax only,
# check_units_alone.py), so no unit leans on what a batch-mate includes or
# declares. JQ_UNITS_ALONE_JOBS sets how many compile at once (default: the
# cores this process may use).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 "$here/check_units_alone.py" "$@"
