#!/usr/bin/env bash
# tools/install-deps.sh on a machine that lacks packages: dpkg-query, id, sudo
# and apt-get are stand-ins that record what the script asks of them; sudo's
# stand-in passes on no environment, as sudo does.
#   usage: install_deps_test.sh path/to/install-deps.sh
set -euo pipefail
script="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case]: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/bin" "$work/sudo"
for tool in grep env; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/bash
# Installed: the packages named in $STUB/installed.
grep -qxF -- "${@: -1}" "$STUB/installed" && printf 'install ok installed' || exit 1
EOF
cat >"$work/bin/id" <<'EOF'
#!/bin/bash
echo "$STUB_UID"
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/bash
echo "${STUB_VIA:-direct} DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$STUB/calls"
EOF
cat >"$work/sudo/sudo" <<'EOF'
#!/bin/bash
exec env -i PATH="$PATH" STUB="$STUB" STUB_VIA=sudo "$@"
EOF
chmod +x "$work"/bin/* "$work"/sudo/*

# run NAME UID WITH_SUDO SET INSTALLED...: runs the script; its status, what
# it wrote and what apt-get was asked are left in $status, $out, $err, $calls.
run() {
  case="$1" uid="$2" with_sudo="$3" set="$4"
  shift 4
  printf '%s\n' "$@" >"$work/installed"
  : >"$work/calls"
  local path="$work/bin"
  [ "$with_sudo" = yes ] && path="$work/sudo:$path"
  status=0
  env -i PATH="$path" STUB="$work" STUB_UID="$uid" /bin/bash "$script" $set >"$work/out" 2>"$work/err" || status=$?
  out="$(cat "$work/out")" err="$(cat "$work/err")" calls="$(cat "$work/calls")"
}
# The packages that apt-get was asked to install.
installed_by_apt() { sed -n 's/.* install -y -qq --no-install-recommends //p' <<<"$calls"; }
has() { [[ " $1 " == *" $2 "* ]]; }

# Each set installs what it needs and nothing of the sets above it.
for set in program tests all; do
  run "set $set as root" 0 no "$set"
  [ "$status" -eq 0 ] || fail "status $status: $err"
  [ "$(wc -l <<<"$calls")" -eq 2 ] || fail "apt-get calls: $calls"
  grep -qx "direct DEBIAN_FRONTEND=noninteractive update -qq" <<<"$calls" || fail "no update: $calls"
  wanted="$(installed_by_apt)"
  for p in cmake g++ qt6-base-dev qt6-wayland libxcb1-dev; do has "$wanted" "$p" || fail "$p not installed: $wanted"; done
  for p in libgtest-dev libgmock-dev libbenchmark-dev; do
    if [ "$set" = program ]; then has "$wanted" "$p" && fail "$p installed"; else has "$wanted" "$p" || fail "$p not installed"; fi
  done
  if [ "$set" = all ]; then has "$wanted" clang || fail "clang not installed"; else has "$wanted" clang && fail "clang installed"; fi
done

run "no argument means all" 0 no ""
has "$(installed_by_apt)" clang || fail "clang not installed: $calls"

# Only what is missing is asked for; through sudo, apt-get still runs
# without questions.
run "through sudo" 1000 yes program cmake make g++ pkg-config libxml2-dev libjpeg-dev libxcb1-dev qt6-base-dev \
  qt6-translations-l10n libgl-dev
[ "$status" -eq 0 ] || fail "status $status: $err"
expected="sudo DEBIAN_FRONTEND=noninteractive update -qq
sudo DEBIAN_FRONTEND=noninteractive install -y -qq --no-install-recommends qt6-wayland"
[ "$calls" = "$expected" ] || fail "apt-get calls: $calls"

run "neither root nor sudo" 1000 no program cmake
[ "$status" -ne 0 ] || fail "status 0"
[ -z "$calls" ] || fail "apt-get was run: $calls"
[ -z "$out" ] || fail "output: $out"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "not one line: $err"
grep -q "run this as root, or install them: apt-get install make g++ .*qt6-wayland" <<<"$err" || fail "says: $err"
has "$err" cmake && fail "names an installed package: $err"

run "nothing missing, neither root nor sudo" 1000 no tests cmake make g++ pkg-config libxml2-dev libjpeg-dev \
  libxcb1-dev qt6-base-dev qt6-wayland qt6-translations-l10n libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
[ "$status" -eq 0 ] || fail "status $status: $err"
[ -z "$calls$out$err" ] || fail "did something: $calls $out $err"

run "unknown set" 0 no fuzz
[ "$status" -eq 2 ] || fail "status $status"
[ -z "$calls" ] || fail "apt-get was run: $calls"

[ "$failures" -eq 0 ] || exit 1
echo "install-deps: every case passed"
