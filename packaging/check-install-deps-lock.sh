#!/usr/bin/env bash
# scripts/install-deps on a machine where another apt is at work: while a second process holds
# apt's list lock and dpkg's frontend lock for a few seconds, as an apt installing updates does,
# install-deps (with one of its packages taken as missing) waits for them and then succeeds.
# Runs as root; the packages stay as they are (the one taken as missing is installed).
#   packaging/check-install-deps-lock.sh SOURCE_DIR
set -euo pipefail
SRC=$(cd "${1:?usage: check-install-deps-lock.sh SOURCE_DIR}" && pwd)
HOLD=6
tmp=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# dpkg-query says that unzip is not installed; every other answer is the real one.
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'SHIM'
#!/bin/sh
for a in "$@"; do [ "$a" = unzip ] && exit 1; done
exec /usr/bin/dpkg-query "$@"
SHIM
chmod +x "$tmp/bin/dpkg-query"

python3 - "$HOLD" "$tmp/held" <<'PY' &
import fcntl, os, sys, time
fds = [os.open(p, os.O_RDWR | os.O_CREAT, 0o640)
       for p in ("/var/lib/apt/lists/lock", "/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock")]
for fd in fds:
    fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[1]))
PY
holder=$!
until [ -e "$tmp/held" ]; do
  kill -0 "$holder" 2>/dev/null || {
    echo "check-install-deps-lock: the locks could not be taken" >&2
    exit 1
  }
  sleep 0.1
done

start=$(date +%s)
if ! PATH="$tmp/bin:$PATH" VORNEL_APT_LOCK_WAIT=120 "$SRC/scripts/install-deps" >"$tmp/out" 2>&1; then
  cat "$tmp/out" >&2
  echo "check-install-deps-lock: install-deps failed while another apt held the locks" >&2
  exit 1
fi
waited=$(($(date +%s) - start))
grep -q 'installing unzip' "$tmp/out" || {
  cat "$tmp/out" >&2
  echo "check-install-deps-lock: install-deps did not install the missing package" >&2
  exit 1
}
echo "check-install-deps-lock: install-deps waited ${waited} s for the locks and succeeded"
