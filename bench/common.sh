# Shared helpers for the benchmark cases; sourced by bench/run.
# Each case prints table rows with `row`: what, ours, the peer, the ratio, the goal.

# measure VAR_PREFIX command...: runs the command once, sets PREFIX_wall, PREFIX_cpu (seconds)
# and PREFIX_rss (peak KiB) from GNU time.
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

# best_of N PREFIX command...: the fastest wall time of N runs (and its CPU time and memory).
best_of() {
  local runs=$1 prefix=$2
  shift 2
  local best_wall="" best_cpu="" best_rss=""
  for ((i = 0; i < runs; i++)); do
    measure one "$@"
    if [ -z "$best_wall" ] || (($(echo "$one_wall < $best_wall" | bc -l))); then
      best_wall=$one_wall best_cpu=$one_cpu best_rss=$one_rss
    fi
  done
  printf -v "${prefix}_wall" '%s' "$best_wall"
  printf -v "${prefix}_cpu" '%s' "$best_cpu"
  printf -v "${prefix}_rss" '%s' "$best_rss"
}

ratio() { echo "scale=2; $1 / ($2 + 0.0001)" | bc -l; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$5"; }
