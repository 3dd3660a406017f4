#!/usr/bin/env bash
# Whole-process benchmark of a full sync's masters steps: tally-sim with one
# company of LEDGERS ledgers and ITEMS stock items (and no vouchers), cloud-sim,
# and `bridge-cli sync --full`, timed by GNU time (wall, CPU, peak resident
# memory of the bridge process only). Build first (cmake --preset ci && cmake
# --build --preset ci). Usage: bench/masters/run.sh [LEDGERS] [ITEMS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ledgers=${1:-5000}
items=${2:-5000}
bin=${3:-build/ci}/tools

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export ZENTRIK_PREFS_DIR="$work/prefs" USERPROFILE="$work"

start() {
  local name=$1; shift
  "$bin/$name/$name" --port 0 "$@" >"$work/$name.out" 2>&1 &
  for _ in $(seq 200); do
    grep -q 'listening on' "$work/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -o 'listening on 127.0.0.1:[0-9]*' "$work/$name.out" | cut -d: -f2
}

tally_port=$(start tally-sim --companies 1 --vouchers 0 --ledgers "$ledgers" --items "$items")
cloud_port=$(start cloud-sim --db "$work/cloud.db" --otp 135790)
export ZENTRIK_TALLY_URL="http://127.0.0.1:$tally_port" ZENTRIK_API_BASE_URL="http://127.0.0.1:$cloud_port"
cli="$bin/bridge-cli/bridge-cli"
company=$("$cli" discover | head -1 | cut -f1)
"$cli" sign-in --phone 9999999999 --code 135790 >/dev/null

/usr/bin/time -f 'wall %e s, user %U s, sys %S s, peak RSS %M KiB' \
  "$cli" sync "$company" --full >"$work/sync.out" 2>"$work/time.out" || { cat "$work/sync.out" "$work/time.out"; exit 1; }
echo "company: $company ($ledgers ledgers, $items stock items, no vouchers)"
grep -E 'Collection complete|Payload size|Bulk import done' "$work/sync.out"
tail -1 "$work/time.out"
