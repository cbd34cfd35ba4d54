#!/bin/sh
# install_check.sh BUILD_DIR LIBDIR VERSION SOVERSION
# Installs the build into a temporary prefix and builds a consumer program
# against it twice: through pkg-config and through find_package(JQ_API).
set -eu
build="$1"; libdir="$2"; version="$3"; soversion="$4"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/jq_install_XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; fail "install failed"; }

# Library, SONAME and the link chain of a Debian -dev package.
lib="$prefix/$libdir"
[ -f "$prefix/include/JQ_API.h" ] || fail "no include/JQ_API.h"
[ "$(readlink "$lib/libJQ_API.so")" = "libJQ_API.so.$soversion" ] || fail "libJQ_API.so does not point at libJQ_API.so.$soversion"
[ -f "$(readlink -f "$lib/libJQ_API.so.$soversion")" ] || fail "libJQ_API.so.$soversion is dangling"
objdump -p "$lib/libJQ_API.so.$soversion" | grep -q "SONAME *libJQ_API.so.$soversion\$" || fail "SONAME is not libJQ_API.so.$soversion"
[ -f "$lib/pkgconfig/jq_api.pc" ] || fail "no $libdir/pkgconfig/jq_api.pc"
[ -f "$lib/cmake/JQ_API/JQ_APIConfig.cmake" ] || fail "no $libdir/cmake/JQ_API/JQ_APIConfig.cmake"

# The run-time modules: in the library's private folder, not among the system's
# libraries, and exporting their C entry points alone (no C++ symbol, none of
# the runtime's).
modules="$lib/JQ_API/$soversion"
for m in libjq_ws2_32.so libjq_iphlpapi.so; do
  [ -f "$modules/$m" ] || fail "no $libdir/JQ_API/$soversion/$m"
  [ ! -e "$lib/$m" ] || fail "$m is in the public library folder"
  exported="$(nm -D --defined-only "$modules/$m" | awk '{print $3}')"
  [ -n "$exported" ] || fail "$m exports nothing"
  cxx="$(printf '%s\n' "$exported" | grep '^_Z' | head -n 3 || true)"
  [ -z "$cxx" ] || fail "$m exports C++ symbols: $cxx"
done
nm -D --defined-only "$modules/libjq_ws2_32.so" | grep -q ' T WSAStartup$' || fail "libjq_ws2_32.so lacks WSAStartup"

# 1. pkg-config, with nothing but the installed prefix to go by.
export PKG_CONFIG_PATH="$lib/pkgconfig"
[ "$(pkg-config --modversion jq_api)" = "$version" ] || fail "pkg-config version is not $version"
cc=${CC:-cc}
# shellcheck disable=SC2046
$cc -std=c11 -Wall -Werror -o "$tmp/consumer_pc" "$here/consumer/consumer.c" \
  $(pkg-config --cflags --libs jq_api) -Wl,-rpath,"$(pkg-config --variable=libdir jq_api)" \
  || fail "pkg-config build failed"
"$tmp/consumer_pc" "$version" || fail "pkg-config build does not run"

[ -f "$prefix/share/doc/JQ_API/NEWS" ] || fail "no share/doc/JQ_API/NEWS"

# The examples come with the development files and build against them alone,
# each by the command its head gives, run where it is installed (warnings as
# errors added).
examples="$prefix/share/doc/JQ_API/examples"
[ -f "$examples/example_link.h" ] || fail "no share/doc/JQ_API/examples"
for e in open_link product_info move_and_wait read_inputs; do
  line="$(sed -n '/^ \* Build it where it is installed:$/{n;s/^ \*[[:space:]]*//p;q}' "$examples/$e.c")"
  case "$line" in
    "cc "*) ;;
    *) fail "installed example $e does not say how it is built" ;;
  esac
  (cd "$examples" && eval "$cc ${line#cc } -Wall -Wextra -Wpedantic -Werror") > "$tmp/$e.log" 2>&1 \
    || { cat "$tmp/$e.log"; fail "installed example $e does not build by its own command: $line"; }
  [ -x "$examples/$e" ] || fail "installed example $e: its command made no $e"
done

# 2. find_package(JQ_API) in a CMake project of its own.
cmake -S "$here/consumer" -B "$tmp/consumer_build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" > "$tmp/configure.log" 2>&1 || { cat "$tmp/configure.log"; fail "find_package configure failed"; }
cmake --build "$tmp/consumer_build" > "$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; fail "find_package build failed"; }
"$tmp/consumer_build/consumer" "$version" || fail "find_package build does not run"
# 3. The module folder moved away: serial links work from init to shut-down,
# and a network open fails with one line naming the file and where it was sought.
sim="$build/tests/sim/jqsim-cli"
if [ -x "$sim" ]; then
  # shellcheck disable=SC2046
  $cc -std=c11 -Wall -Werror -o "$tmp/without_modules" "$here/consumer/without_modules.c" \
    $(pkg-config --cflags --libs jq_api) -Wl,-rpath,"$lib" || fail "without_modules build failed"
  mv "$modules" "$modules.away"
  # Made before the simulator starts: a busy machine may read it before the
  # simulator's shell has opened it.
  : > "$tmp/sim.out"
  "$sim" --seconds 60 --exit-with-parent > "$tmp/sim.out" 2>&1 &
  simpid=$!
  pty="" port=""
  for _ in $(seq 100); do
    pty="$(sed -n 's/^pty: //p' "$tmp/sim.out")"; port="$(sed -n 's/^tcp: //p' "$tmp/sim.out")"
    [ -n "$pty" ] && [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$pty" ] && [ -n "$port" ] || { kill "$simpid"; fail "the simulator did not start"; }
  status=0
  "$tmp/without_modules" "$pty" "$port" 2> "$tmp/without_modules.err" || status=$?
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
  mv "$modules.away" "$modules"
  [ "$status" = 0 ] || { cat "$tmp/without_modules.err" >&2; fail "the library does not work without its module folder"; }
  [ "$(grep -c . "$tmp/without_modules.err")" = 1 ] || { cat "$tmp/without_modules.err" >&2; fail "not one line on standard error"; }
  grep -q "libjq_ws2_32.so, looked for in $lib/, $modules/, and the system's library path" "$tmp/without_modules.err" \
    || { cat "$tmp/without_modules.err" >&2; fail "the line does not name the module and its folders"; }
fi

echo "install_check: installed and consumed through pkg-config and find_package"
