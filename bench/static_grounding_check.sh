#!/bin/sh
# Compares the planners' compiler chains with and without grounding that
# leaves out the actions a static fact rules out, pair by pair: FTP on
# instances 1-2 of every domain of the temporal benchmarks, and ZOvezud (FF
# heuristic) on the first two instances of every classical domain. The two
# runs of a pair must write the same trace (log lines, the search actions,
# for FTP also its ground actions, expansions, plan) but for the grounder's
# count of ground actions: ZOvezud's ground problem may differ by actions
# that can never apply.
#
#   static_grounding_check.sh BUILD_DIR BENCHMARKS_DIR WORK_DIR
#
# BENCHMARKS_DIR holds pddl/ and classical/ (../shared/benchmarks). Runs two
# pairs at a time. Prints "same", "DIFFERENT" or "unfinished" (a run ran out
# of time or memory) per pair, then the counts; exits 1 when a pair differs.
set -u
build=$1
benchmarks=$2
work=$3
mkdir -p "$work/ftp-pruned" "$work/ftp-all" "$work/classical-pruned" "$work/classical-all"

"$build/bench/ftp_pddl_driver" --instances 1-2 --jobs 2 --trace "$work/ftp-pruned" \
  --csv "$work/ftp-pruned.csv" "$benchmarks/pddl" > "$work/ftp-pruned.out" 2>&1
"$build/bench/ftp_pddl_driver" --instances 1-2 --jobs 2 --trace "$work/ftp-all" \
  --no-static-pruning --csv "$work/ftp-all.csv" "$benchmarks/pddl" > "$work/ftp-all.out" 2>&1
"$build/bench/classical_driver" --first 2 --heuristic hff --jobs 2 --trace "$work/classical-pruned" \
  --out "$work/classical-pruned.tsv" "$benchmarks/classical" > "$work/classical-pruned.out" 2>&1
"$build/bench/classical_driver" --first 2 --heuristic hff --jobs 2 --trace "$work/classical-all" \
  --no-static-pruning --out "$work/classical-all.tsv" "$benchmarks/classical" \
  > "$work/classical-all.out" 2>&1

# A trace without its times and the lines allowed to differ.
comparable() {
  sed -E 's/^- [0-9/]+ [0-9:]+ //' "$1" | grep -v -e 'Grounding completed!'
}
# Whether the run got to its end: FTP writes its expansions, ZOvezud its plan.
finished() {
  grep -q -e '^expansions ' -e '^Steps to execute' -e '^no plan' "$1"
}

same=0
different=0
unfinished=0
for kind in ftp classical; do
  for trace in "$work/$kind-pruned"/*.txt; do
    name=$(basename "$trace")
    other="$work/$kind-all/$name"
    if [ ! -f "$other" ] || ! finished "$trace" || ! finished "$other"; then
      echo "unfinished $kind $name"
      unfinished=$((unfinished + 1))
    elif [ "$(comparable "$trace" | md5sum)" = "$(comparable "$other" | md5sum)" ]; then
      echo "same $kind $name"
      same=$((same + 1))
    else
      echo "DIFFERENT $kind $name"
      different=$((different + 1))
    fi
  done
done
echo "same $same, different $different, unfinished $unfinished"
[ "$different" -eq 0 ]
