#!/usr/bin/env bash
# make bench's processor rows (plain.S, memory.S and interrupts.S of
# bench/programs) for one or more builds of pcsim, each program measured
# under every build in turn, so that builds compare in the same minutes of
# a busy machine. A rate is the work between a short and a long run over the
# time between them, as make bench takes it; no DOSBox.
#   PCSIM_RUNS: runs behind each median (default 9).
set -euo pipefail
usage() { echo "usage: bench/processor_rates.sh PCSIM..."; }
case ${1:-} in
    -h | --help)
        usage
        echo "The plain, memory-heavy and interrupt rates of each pcsim given, a row each, in the same minutes."
        echo "PCSIM_RUNS: the runs behind each median (default 9)."
        exit 0
        ;;
esac
bad_usage() { printf 'processor_rates: %s\n' "$1" >&2; usage >&2; exit 2; }
[ $# -gt 0 ] || bad_usage "name at least one pcsim"
runs=${PCSIM_RUNS:-9}
[[ $runs =~ ^[1-9][0-9]{0,3}$ ]] || bad_usage "PCSIM_RUNS must be a whole number above 0, not '$runs'"
for pcsim in "$@"; do [ -x "$pcsim" ] || bad_usage "no program at '$pcsim'"; done
for tool in as ld hyperfine; do command -v "$tool" >/dev/null || bad_usage "$tool is needed"; done
programs=$(cd "$(dirname "$0")/programs" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# NAME LOOPS: bench/programs/NAME.S built with LOOPS passes.
build() {
    as --32 --defsym LOOPS="$2" -o "$scratch/$1-$2.o" "$programs/$1.S" &&
        ld -m elf_i386 --oformat binary -Ttext 0x100 -e 0x100 -o "$scratch/$1-$2.COM" "$scratch/$1-$2.o"
}
seconds() {
    hyperfine --shell=none --warmup 1 --runs "$runs" --export-csv "$scratch/times.csv" \
        "$1 --fast --no-instruction-time --instruction-limit 100000000000 --time-limit 1000 $2" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $4 }' "$scratch/times.csv"
}

short=100000
names=(plain memory interrupts)
long=(5000000 2000000 2000000)
per_pass=(10 10 1)
declare -A rate
for i in "${!names[@]}"; do
    build "${names[$i]}" "$short" && build "${names[$i]}" "${long[$i]}"
    for pcsim in "$@"; do
        a=$(seconds "$pcsim" "$scratch/${names[$i]}-$short.COM")
        b=$(seconds "$pcsim" "$scratch/${names[$i]}-${long[$i]}.COM")
        rate[$i,$pcsim]=$(awk -v n=$((per_pass[i] * (long[i] - short))) -v a="$a" -v b="$b" \
            'BEGIN { if (b <= a) print "n/a"; else { split(sprintf("%.2e", n / (b - a)), p, "e"); printf "%s×10^%d", p[1], p[2] } }')
    done
done
echo "| pcsim | plain.S (instructions a second) | memory.S (instructions a second) | interrupts.S (calls a second) |"
echo "|---|---|---|---|"
for pcsim in "$@"; do echo "| $pcsim | ${rate[0,$pcsim]} | ${rate[1,$pcsim]} | ${rate[2,$pcsim]} |"; done
