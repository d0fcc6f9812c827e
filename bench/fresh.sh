#!/usr/bin/env bash
# Cold figures over several fresh processes:
#
#     bench/fresh.sh N PROGRAM [ARGS...]
#     taskset -c 6,7 bench/fresh.sh 9 build/bench/bench/bench_draftfiles
#
# starts PROGRAM N times, one after the other, each a fresh process that times
# its cold calls (the first call of a piece of work in the process, ColdCall
# in BenchRatio.h) and stops before the benchmarks (TV_BENCH_COLD_ONLY=1).
# Prints for every cold figure the median [least-greatest] over the N
# processes of its wall and CPU time, with the load average before and after
# and the date, as the notes give them. Only the first cold figure of a
# program is measured in a process that has run nothing else; the program's
# later ones follow it in the same process (bench_drawingrun starts a fresh
# process for each of its own).
set -euo pipefail
if [ $# -lt 2 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 N PROGRAM [ARGS...]" >&2
    exit 2
fi
n=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load0=$(cut -d' ' -f1-3 /proc/loadavg)
for ((i = 0; i < n; i++)); do
    if ! TV_BENCH_COLD_ONLY=1 "$@" > "$out.run" 2>&1; then
        cat "$out.run" >&2
        rm -f "$out.run"
        echo "$0: run $((i + 1)) of $* failed" >&2
        exit 1
    fi
    grep '^cold-figure ' "$out.run" >> "$out" || true
    rm -f "$out.run"
done
load1=$(cut -d' ' -f1-3 /proc/loadavg)
if [ ! -s "$out" ]; then
    echo "$0: $1 printed no cold figure" >&2
    exit 1
fi
echo "$(basename "$1"): $n fresh processes, $(date -u +%Y-%m-%d), load average $load0 before, $load1 after"
echo "median [least-greatest] of the processes"
awk '
function stat(v, k,   i, j, t, m) {
    for (i = 2; i <= k; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    m = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    return sprintf("%.3g [%.3g-%.3g]", m, v[1], v[k])
}
{
    what = $4; for (i = 5; i <= NF; i++) what = what " " $i
    if (!(what in count)) order[++names] = what
    k = ++count[what]; wall[what, k] = $2; cpu[what, k] = $3
}
END {
    for (o = 1; o <= names; o++) {
        what = order[o]; k = count[what]
        delete w; delete c
        for (i = 1; i <= k; i++) { w[i] = wall[what, i]; c[i] = cpu[what, i] }
        printf "%-48s %s ms wall, %s ms CPU\n", what, stat(w, k), stat(c, k)
    }
}' "$out"
