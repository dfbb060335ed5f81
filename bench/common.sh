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
# (PREFIX_median), after two warm-up runs, with hyperfine's timer when it is installed (this
# shell's microsecond clock otherwise); the CPU time is the mean of the runs under hyperfine, else
# that of one run, and the peak memory that of one run, under GNU time. hyperfine runs the command without a shell, split at blanks, so a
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
  # Walls from this shell's microsecond clock: GNU time counts in hundredths, which a quick command rounds to 0.
  local best_wall="" walls=() start end took
  "$@" >/dev/null 2>&1 </dev/null || true
  "$@" >/dev/null 2>&1 </dev/null || true
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    took=$(echo "$end - $start" | bc -l)
    walls+=("$took")
    if [ -z "$best_wall" ] || (($(echo "$took < $best_wall" | bc -l))); then best_wall=$took; fi
  done
  measure one "$@"
  printf -v "${prefix}_wall" '%s' "$best_wall"
  printf -v "${prefix}_median" '%s' "$(printf '%s\n' "${walls[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
  printf -v "${prefix}_cpu" '%s' "$one_cpu"
  printf -v "${prefix}_rss" '%s' "$one_rss"
}

# first_processors N: the first N processors this shell may run on, as taskset -c takes them (all of
# them where there are fewer).
first_processors() {
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r a b; do seq "$a" "${b:-$a}"; done | head -"$1" |
    paste -sd,
}

ratio() { echo "scale=2; $1 / ($2 + 0.0001)" | bc -l; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$5"; }

# paired RUNS PREFIX OURS PEER [SETUP]: the command lines OURS and PEER (run by this shell, so a
# pipe or a list costs only its own processes) by turns, RUNS pairs after one warm-up pair, the
# command line SETUP (untimed) before each of them. Sets
# PREFIX_ours and PREFIX_peer (median wall seconds) and PREFIX_ratio (the median of the pairs'
# ratios, so a machine busy for a moment weighs on both sides of one pair alike), and the same of
# the processor time (user and system, of every process the command line ran, from the shell's
# own account of its children): PREFIX_cpu_ours, PREFIX_cpu_peer and PREFIX_cpu_ratio.
paired() {
  local runs=$1 prefix=$2 ours=$3 peer=$4 setup=${5:-true}
  local start end ours_took peer_took ours_cpu peer_cpu now_cpu
  local -a ours_s=() peer_s=() ratios=() ours_c=() peer_c=() cpu_ratios=()
  eval "$setup" && eval "$ours" >/dev/null 2>&1 </dev/null || true
  eval "$setup" && eval "$peer" >/dev/null 2>&1 </dev/null || true
  for ((pair = 0; pair < runs; pair++)); do
    eval "$setup"
    children_cpu ours_cpu
    start=$EPOCHREALTIME
    eval "$ours" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    children_cpu now_cpu
    ours_cpu=$(echo "$now_cpu - $ours_cpu" | bc -l)
    ours_took=$(echo "$end - $start" | bc -l)
    eval "$setup"
    children_cpu peer_cpu
    start=$EPOCHREALTIME
    eval "$peer" >/dev/null 2>&1 </dev/null || true
    end=$EPOCHREALTIME
    children_cpu now_cpu
    peer_cpu=$(echo "$now_cpu - $peer_cpu" | bc -l)
    peer_took=$(echo "$end - $start" | bc -l)
    ours_s+=("$ours_took")
    peer_s+=("$peer_took")
    ratios+=("$(echo "$ours_took / $peer_took" | bc -l)")
    ours_c+=("$ours_cpu")
    peer_c+=("$peer_cpu")
    cpu_ratios+=("$(echo "$ours_cpu / ($peer_cpu + 0.0001)" | bc -l)")
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
  printf -v "${prefix}_ours" '%.4f' "$(median "${ours_s[@]}")"
  printf -v "${prefix}_peer" '%.4f' "$(median "${peer_s[@]}")"
  printf -v "${prefix}_ratio" '%.2f' "$(median "${ratios[@]}")"
  printf -v "${prefix}_cpu_ours" '%.3f' "$(median "${ours_c[@]}")"
  printf -v "${prefix}_cpu_peer" '%.3f' "$(median "${peer_c[@]}")"
  printf -v "${prefix}_cpu_ratio" '%.2f' "$(median "${cpu_ratios[@]}")"
}

# children_cpu VAR: the processor seconds (user and system) of this shell's children so far, from
# its `times`, run in this shell itself (a subshell counts only its own children).
children_cpu() {
  local account
  account=$(mktemp)
  times >"$account"
  # The second line, "0m1.234s 0m0.056s", is the children's user and system time.
  printf -v "$1" '%s' "$(tail -1 "$account" | sed -E 's/([0-9]+)m([0-9.]+)s ([0-9]+)m([0-9.]+)s/\1*60+\2+\3*60+\4/' | bc -l)"
  rm -f "$account"
}
