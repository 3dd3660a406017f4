#!/usr/bin/env bash
# Whole-process benchmark of a full sync: tally-sim with one company of
# VOUCHERS vouchers over the YEARS financial years up to the current one,
# cloud-sim, and `bridge-cli sync --full --stalls`, timed by GNU time (wall,
# CPU, peak resident memory of the bridge process only; the event loop's
# largest stall; the TallyPrime requests counted by tally-sim). Before the
# sync every request is asked once, so that tally-sim answers the sync from
# the voucher texts it keeps instead of writing them. Then, in the same run,
# bench_fullsync_limits asks tally-sim the same requests again and measures the
# limit of the sync on the same data: a pugixml parse of every answer plus a
# libdeflate level-6 gzip of the payload cloud-sim received (--keep-bulk).
# Build first: cmake --preset ci && cmake --build build/ci --target tally-sim
# cloud-sim bridge-cli bench_fullsync_limits.
# Usage: bench/fullsync/run.sh [VOUCHERS] [YEARS] [BUILD_DIR]
# ZK_BENCH_KEEP=DIR keeps the sync's time-stamped log (sync.out, seconds
# since the epoch) and its standard error there, to line them up with a
# profile or a memory trace.
set -euo pipefail
cd "$(dirname "$0")/../.."
vouchers=${1:-50000}
years=${2:-3}
build=${3:-build/ci}
bin=$build/tools

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export ZENTRIK_PREFS_DIR="$work/prefs" USERPROFILE="$work"

# Started from this shell (not from a command substitution) so that the exit
# trap knows their ids and stops them.
launch() {
  local name=$1; shift
  "$bin/$name/$name" --port 0 "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
}

port_of() {
  # A large company takes a while to generate before the server listens.
  for _ in $(seq 1200); do
    grep -q 'listening on' "$work/$1.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -o 'listening on 127.0.0.1:[0-9]*' "$work/$1.out" | cut -d: -f2 ||
    { echo "$1 did not start:" >&2; cat "$work/$1.out" >&2; exit 1; }
}

launch tally-sim --companies 1 --vouchers "$vouchers" --years "$years"
launch cloud-sim --db "$work/cloud.db" --otp 135790 --keep-bulk "$work/bulk.gz"
tally_port=$(port_of tally-sim)
cloud_port=$(port_of cloud-sim)
export ZENTRIK_TALLY_URL="http://127.0.0.1:$tally_port" ZENTRIK_API_BASE_URL="http://127.0.0.1:$cloud_port"
cli="$bin/bridge-cli/bridge-cli"
company=$("$cli" discover 2>"$work/discover.err" | head -1 | cut -f1)
"$cli" sign-in --phone 9999999999 --code 135790 >/dev/null
"$build/bench/fullsync/bench_fullsync_limits" --tally "$ZENTRIK_TALLY_URL" --company "$company" --fetch-only 1 \
  >"$work/warm.out"
requests_total() {
  curl -s "$ZENTRIK_TALLY_URL/__admin/state" | grep -o '"requests_total": *[0-9]*' | tr -dc '0-9'
}
requests_before=$(requests_total)

# Each line of the sync's log gets the time it arrived, so that the summary
# shows where the wall time went (collection, compression, upload and import).
stamp() {
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
}
started=$EPOCHREALTIME
/usr/bin/time -o "$work/time.out" -f 'wall %e s, user %U s, sys %S s, peak RSS %M KiB' \
  "$cli" sync "$company" --full --stalls 2>"$work/sync.err" | stamp >"$work/sync.out" ||
  { tail -n 30 "$work/sync.out" "$work/sync.err" "$work/time.out" "$work/tally-sim.out" "$work/cloud-sim.out"; exit 1; }
if [ -n "${ZK_BENCH_KEEP:-}" ]; then
  mkdir -p "$ZK_BENCH_KEEP"
  cp "$work/sync.out" "$work/sync.err" "$work/time.out" "$ZK_BENCH_KEEP/"
fi
echo "company: $company ($vouchers vouchers over $years years)"
grep -E 'FY ranges|vouchers collected|Collection complete|Compressing|Payload size|Bulk import done|Full sync complete —|Done in' \
  "$work/sync.out" | awk -v t0="$started" '{ t = $1; $1 = ""; if (!seen[$0]++) printf "[%7.2f s]%s\n", t - t0, $0 }'
tail -1 "$work/time.out"
requests=$(( $(requests_total) - requests_before ))
stall_ms=$(grep -o 'largest stall [0-9]*' "$work/sync.err" | awk '{print $3}')
# The longest stalls, each with the log line it followed.
grep 'Event loop: stall' "$work/sync.err" | sed 's/^\[[^]]*\] //' | sort -t' ' -k4,4nr | head -5 || true
# Part of the bridge's wall time is spent waiting for cloud-sim to store the
# payload: shown, not subtracted.
cloud_seconds=$(awk '/Payload size:/ { sent = $1 } /Bulk import done/ && sent { printf "%.2f", $1 - sent }' "$work/sync.out")
echo "upload and cloud import: ${cloud_seconds} s of the wall"
read -r wall user sys rss < <(tail -1 "$work/time.out" | awk '{print $2, $5, $8, $12}')
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')
[ -s "$work/bulk.gz" ] || { echo "cloud-sim kept no bulk import body" >&2; exit 1; }

echo
"$build/bench/fullsync/bench_fullsync_limits" --tally "$ZENTRIK_TALLY_URL" --company "$company" \
  --bulk "$work/bulk.gz" --vouchers "$vouchers" --years "$years" --wall "$wall" --cpu "$cpu" --rss-kib "$rss" \
  --requests "$requests" ${stall_ms:+--stall-ms "$stall_ms"} ${cloud_seconds:+--cloud-seconds "$cloud_seconds"}
