# Shared helpers for the benchmark cases; sourced by bench/run.
# Each case prints table rows with `row`: what, ours, the peer, the ratio, the goal.

# measure PREFIX command...: runs the command once under GNU time, sets PREFIX_wall, PREFIX_cpu
# (seconds, 10 ms resolution) and PREFIX_rss (peak KiB).
measure() {
  local prefix=$1
  shift
  local report
  report=$(mktemp)
  /usr/bin/time -f '%e %U %S %M' -o "$report" "$@" >/dev/null 2>&1 </dev/null || true
  read -r wall user sys rss <"$report"
  rm -f "$report"
  printf -v "${prefix}_wall" '%s' "$wall"
  printf -v "${prefix}_cpu" '%s' "$(echo "$user + $sys" | bc -l)"
  printf -v "${prefix}_rss" '%s' "$rss"
}

# best_of N PREFIX command...: the fastest wall time of N runs (PREFIX_wall) and their median
# (PREFIX_median), after two warm-up runs, with hyperfine's microsecond timer when it is
# installed (GNU time otherwise); the CPU time is the mean of the runs, the peak memory that
# of one run under GNU time. hyperfine runs the command without a shell, split at blanks, so a
# command with a blank inside an argument takes the GNU time road.
best_of() {
  local runs=$1 prefix=$2
  shift 2
  local blank=""
  for argument in "$@"; do [[ "$argument" == *[[:space:]]* ]] && blank=yes; done
  if command -v hyperfine >/dev/null && [ -z "$blank" ]; then
    local json
    json=$(mktemp)
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$json" -- "$*" >/dev/null 2>&1 </dev/null || true
    local fastest median mean_cpu
    read -r fastest median mean_cpu < <(python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("%.4f %.4f %.4f" % (r["min"], r["median"], r["user"] + r["system"]))' "$json")
    rm -f "$json"
    measure one "$@"
    printf -v "${prefix}_wall" '%s' "$fastest"
    printf -v "${prefix}_median" '%s' "$median"
    printf -v "${prefix}_cpu" '%s' "$mean_cpu"
    printf -v "${prefix}_rss" '%s' "$one_rss"
    return
  fi
  local best_wall="" best_cpu="" best_rss="" walls=()
  for ((i = 0; i < runs; i++)); do
    measure one "$@"
    walls+=("$one_wall")
    if [ -z "$best_wall" ] || (($(echo "$one_wall < $best_wall" | bc -l))); then
      best_wall=$one_wall best_cpu=$one_cpu best_rss=$one_rss
    fi
  done
  printf -v "${prefix}_wall" '%s' "$best_wall"
  printf -v "${prefix}_median" '%s' "$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
  printf -v "${prefix}_cpu" '%s' "$best_cpu"
  printf -v "${prefix}_rss" '%s' "$best_rss"
}

ratio() { echo "scale=2; $1 / ($2 + 0.0001)" | bc -l; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$5"; }

# paired RUNS PREFIX OURS PEER [SETUP]: the command lines OURS and PEER (run by this shell, so a
# pipe or a list costs only its own processes) by turns, RUNS pairs after one warm-up pair, the
# command line SETUP (untimed) before each of them. Sets
# PREFIX_ours and PREFIX_peer (median wall seconds) and PREFIX_ratio (the median of the pairs'
# ratios, so a machine busy for a moment weighs on both sides of one pair alike).
paired() {
  local runs=$1 prefix=$2 ours=$3 peer=$4 setup=${5:-true}
  local start end ours_took peer_took
  local -a ours_s=() peer_s=() ratios=()
  eval "$setup" && eval "$ours" >/dev/null 2>&1 </dev/null || true
  eval "$setup" && eval "$peer" >/dev/null 2>&1 </dev/null || true
  for ((pair = 0; pair < runs; pair++)); do
    eval "$setup"
    start=$EPOCHREALTIME
    eval "$ours" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    ours_took=$(echo "$end - $start" | bc -l)
    eval "$setup"
    start=$EPOCHREALTIME
    eval "$peer" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    peer_took=$(echo "$end - $start" | bc -l)
    ours_s+=("$ours_took")
    peer_s+=("$peer_took")
    ratios+=("$(echo "$ours_took / $peer_took" | bc -l)")
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
  printf -v "${prefix}_ours" '%.4f' "$(median "${ours_s[@]}")"
  printf -v "${prefix}_peer" '%.4f' "$(median "${peer_s[@]}")"
  printf -v "${prefix}_ratio" '%.2f' "$(median "${ratios[@]}")"
}
