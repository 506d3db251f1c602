#!/usr/bin/env bash
# Builds everything, measures, prints one table and writes it with the date
# and the processor to build/bench/RESULTS.md; `make bench-record` then makes
# it the table of bench/RESULTS.md. A figure whose piece is missing is
# reported as "not available" with the reason. Each step says on standard
# error what it measures.
#   PCSIM_RUNS, DOSBOX_RUNS: runs behind each median (default 9 and 5).
set -uo pipefail
case ${1:-} in
    -h | --help)
        echo "Usage: bench/run_benchmarks.sh"
        echo "Build everything, measure, print one table and write it to build/bench/RESULTS.md"
        echo "(make bench-record then makes it the table of bench/RESULTS.md)."
        echo "PCSIM_RUNS and DOSBOX_RUNS: the runs behind each median (default 9 and 5)."
        exit 0
        ;;
esac
bad_usage() { printf 'run_benchmarks: %s\nusage: bench/run_benchmarks.sh\n' "$1" >&2; exit 2; }
[ $# -eq 0 ] || bad_usage "no arguments are taken (PCSIM_RUNS and DOSBOX_RUNS set the runs)"
pcsim_runs=${PCSIM_RUNS:-9}
dosbox_runs=${DOSBOX_RUNS:-5}
for runs in "$pcsim_runs" "$dosbox_runs"; do
    [[ $runs =~ ^[1-9][0-9]{0,3}$ ]] || bad_usage "PCSIM_RUNS and DOSBOX_RUNS must be whole numbers above 0, not '$runs'"
done
cd "$(dirname "$0")/.."
results=build/bench/RESULTS.md
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

steps=16
step=0
progress() { step=$((step + 1)); echo "bench: [$step/$steps] $*" >&2; }

rows=()
row() { rows+=("| $1 | $2 |"); }
unavailable() { row "$1" "not available: $2"; }

# Seconds that COMMAND... takes, to the microsecond; bash's own clock, so
# that starting a clock program is not counted.
elapsed() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || return 1
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

build() {
    progress "building the host programs, DEMO.COM and the microbenchmarks"
    make --no-print-directory host >"$scratch/host.log" 2>&1 || { cat "$scratch/host.log" >&2; exit 1; }
    cmake -S bench -B build/h-bench -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build build/h-bench --parallel "$(nproc)" >"$scratch/bench.log" 2>&1 ||
        { cat "$scratch/bench.log" >&2; exit 1; }
}

demo_com_size() {
    progress "the size of DEMO.COM"
    if [ -f build/dos/DEMO.COM ]; then
        row "DEMO.COM size" "$(stat -c %s build/dos/DEMO.COM) bytes"
    else
        unavailable "DEMO.COM size" "build/dos/DEMO.COM was not built"
    fi
}

pcsim_fast_once() { elapsed ./build/pcsim --fast; }

# The median of RUNS whole runs of a command, in seconds, by hyperfine
# (no shell in between, after a warm-up run); fails if any run fails.
hyperfine_median() {
    local runs=$1
    shift
    hyperfine --shell=none --warmup 1 --runs "$runs" --export-csv "$scratch/hyperfine.csv" "$*" \
        >/dev/null 2>&1 || return 1
    awk -F, 'NR == 2 { print $4 }' "$scratch/hyperfine.csv"
}

# One headless DOSBox run of DEMO.COM through scripts/run_dosbox.sh, as
# the DOSBox check runs it (CGA); fails unless the output is pcsim's report.
dosbox_once() {
    local output seconds
    output=$(mktemp -p "$scratch")
    seconds=$(elapsed bash scripts/run_dosbox.sh --timeout 120 build/dos/DEMO.COM "$output") || return 1
    cmp -s "$output" "$scratch/pcsim.txt" || return 1
    echo "$seconds"
}

# The melody as DOSBox's speaker plays it at each cycle setting, recorded
# and measured by the DOSBox speaker check.
dosbox_melody() {
    local cycles figures
    progress "the melody as DOSBox's speaker plays it, at cycles=auto and max (about 15 s each)"
    if ! [ -f build/dos/DEMO.COM ] || ! command -v dosbox >/dev/null; then
        unavailable "Melody in DOSBox" "no DEMO.COM or no dosbox"
        return
    fi
    for cycles in auto max; do
        if ! figures=$(bash tests/dosbox/speaker_check.sh "$cycles" build/dos/DEMO.COM build/wav_report 2>&1); then
            unavailable "Melody in DOSBox, cycles=$cycles" "the speaker check failed: $(head -n 2 <<<"$figures" | tr '\n' ' ')"
            continue
        fi
        figure() { awk -v k="$1" '$1 == k { print $2 }' <<<"$figures"; }
        row "Melody in DOSBox, cycles=$cycles (expected 12.97 s: the first note starts 30 ms late)" \
            "$(awk -v m="$(figure melody_ms)" 'BEGIN { printf "%.3f s", m / 1000 }'), worst pitch error $(figure worst_pitch_error_percent) %"
    done
}

# Median of RUNS runs of COMMAND...; fails if any run fails.
median_of() {
    local runs=$1 times=()
    shift
    for _ in $(seq "$runs"); do times+=("$("$@")") || return 1; done
    printf '%s\n' "${times[@]}" | median
}

whole_runs() {
    local pcsim dosbox
    progress "whole runs of pcsim --fast, and DOSBox running DEMO.COM ($dosbox_runs times, about 14 s each)"
    if pcsim=$(hyperfine_median "$pcsim_runs" ./build/pcsim --fast); then
        row "Whole run, \`pcsim --fast\` (median of $pcsim_runs)" "$(awk -v p="$pcsim" 'BEGIN { printf "%.1f ms", p * 1000 }')"
    else
        unavailable "Whole run, \`pcsim --fast\`" "build/pcsim --fast failed"
        pcsim=""
    fi
    ./build/pcsim --fast >"$scratch/pcsim.txt" 2>/dev/null
    if ! [ -f build/dos/DEMO.COM ]; then
        unavailable "Whole run, DOSBox running DEMO.COM" "no DEMO.COM"
    elif ! command -v dosbox >/dev/null; then
        unavailable "Whole run, DOSBox running DEMO.COM" "dosbox is not installed"
    elif ! dosbox=$(median_of "$dosbox_runs" dosbox_once); then
        unavailable "Whole run, DOSBox running DEMO.COM" "a DOSBox run failed or its report differs from pcsim's"
    else
        row "Whole run, DOSBox running DEMO.COM (median of $dosbox_runs)" "$(printf '%.3f s' "$dosbox")"
        paired_ratio
    fi
}

# DOSBox's whole run over pcsim --fast's, each pair run back to back so
# that both see the same load on the machine; the aim is 500 times.
paired_ratio() {
    local ratios=() p d
    for _ in $(seq "$dosbox_runs"); do
        p=$(pcsim_fast_once) && d=$(dosbox_once) || { unavailable "Ratio DOSBox / \`pcsim --fast\`" "a run failed"; return; }
        ratios+=("$(awk -v d="$d" -v p="$p" 'BEGIN { print d / p }')")
    done
    row "Ratio DOSBox / \`pcsim --fast\`, paired (median of $dosbox_runs pairs; aim 500×)" \
        "$(printf '%s\n' "${ratios[@]}" | median | awk '{ printf "%.0f×", $1 }')"
}

# DEMO.COM itself on the simulated PC, through Unicorn: the whole process,
# against the host build's pcsim and against DOSBox running the same file.
milliseconds() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f×", a / b }'; }

dos_program_runs() {
    local com host dosbox
    local name="Whole run, \`pcsim --fast build/dos/DEMO.COM\`"
    progress "DEMO.COM under pcsim, against the host build and DOSBox"
    if ! [ -f build/dos/DEMO.COM ]; then unavailable "$name" "no DEMO.COM"; return; fi
    if ! com=$(hyperfine_median "$pcsim_runs" ./build/pcsim --fast build/dos/DEMO.COM); then
        unavailable "$name" "the run failed"
        return
    fi
    row "$name (median of $pcsim_runs)" "$(milliseconds "$com")"
    if host=$(hyperfine_median "$pcsim_runs" ./build/pcsim --fast); then
        row "Ratio DEMO.COM under pcsim / \`pcsim --fast\` (median of $pcsim_runs)" "$(awk -v c="$com" -v h="$host" 'BEGIN { printf "%.2f", c / h }')"
    fi
    if command -v dosbox >/dev/null && dosbox=$(median_of "$dosbox_runs" dosbox_once); then
        row "Ratio DOSBox / DEMO.COM under pcsim (DOSBox median of $dosbox_runs)" "$(ratio "$dosbox" "$com")"
    else
        unavailable "Ratio DOSBox / DEMO.COM under pcsim" "no DOSBox run"
    fi
}

# pcsim against DOSBox (core=dynamic, cycles=max) on the programs of
# bench/programs: each is built for a short and a long run, and the rate is
# the work between them over the time between them, so that start-up cancels.
# Each emulator has its own long run, long enough to take about a second.
pcsim_program=(./build/pcsim --fast --no-instruction-time --instruction-limit 100000000000 --time-limit 1000)

# bench/programs/NAME.S built with LOOPS passes into $scratch/NAME-LOOPS.COM;
# NAME+VARIANT builds NAME.S with VARIANT defined too.
build_program() {
    local name=$1 loops=$2 com=$scratch/$1-$2.COM source=${1%%+*} variant=()
    [ -f "$com" ] && { echo "$com"; return; }
    [[ $name == *+* ]] && variant=(--defsym "${name#*+}=1")
    as --32 --defsym LOOPS="$loops" "${variant[@]}" -o "$scratch/$name-$loops.o" "bench/programs/$source.S" >&2 &&
        ld -m elf_i386 --oformat binary -Ttext 0x100 -e 0x100 -o "$com" "$scratch/$name-$loops.o" >&2 || return 1
    echo "$com"
}

dosbox_program_once() {
    elapsed bash scripts/run_dosbox.sh --core dynamic --cycles max --timeout 120 "$1" "$scratch/program.txt"
}

# Seconds for one run of COM by EMULATOR (pcsim or dosbox), a median.
program_seconds() {
    case $1 in
        pcsim) hyperfine_median "$pcsim_runs" "${pcsim_program[@]}" "$2" ;;
        dosbox) median_of "$dosbox_runs" dosbox_program_once "$2" ;;
    esac
}

# Units a second: UNITS_PER_PASS × (LONG − SHORT) passes over the time between.
program_rate() {
    local emulator=$1 name=$2 per_pass=$3 short=$4 long=$5 short_com long_com t_short t_long
    short_com=$(build_program "$name" "$short") && long_com=$(build_program "$name" "$long") &&
        t_short=$(program_seconds "$emulator" "$short_com") && t_long=$(program_seconds "$emulator" "$long_com") ||
        return 1
    awk -v n=$((per_pass * (long - short))) -v a="$t_short" -v b="$t_long" \
        'BEGIN { if (b <= a) exit 1; print n / (b - a) }'
}

# 7.4e+07 as 7.40×10^7.
scientific() { awk -v x="$1" 'BEGIN { split(sprintf("%.2e", x), p, "e"); printf "%s×10^%d", p[1], p[2] }'; }

rate_row() {
    local label=$1 unit=$2 pcsim=$3 dosbox=$4
    row "$label, pcsim / DOSBox ($unit a second)" \
        "$(scientific "$pcsim") / $(scientific "$dosbox") = $(awk -v p="$pcsim" -v d="$dosbox" \
            'BEGIN { r = p / d; printf (r >= 100 ? "%.0f" : r >= 10 ? "%.1f" : "%.2f"), r }')"
}

# LABEL UNIT NAME UNITS_PER_PASS SHORT PCSIM_LONG DOSBOX_LONG
program_rates() {
    local label=$1 unit=$2 name=$3 per_pass=$4 short=$5 pcsim_long=$6 dosbox_long=$7 pcsim dosbox
    progress "$label: $unit a second under pcsim and DOSBox (core=dynamic, cycles=max), short and long runs"
    if ! command -v as >/dev/null || ! command -v ld >/dev/null; then
        unavailable "$label, pcsim / DOSBox" "no as or ld to build bench/programs/${name%%+*}.S"
        return
    fi
    command -v dosbox >/dev/null || { unavailable "$label, pcsim / DOSBox" "dosbox is not installed"; return; }
    pcsim=$(program_rate pcsim "$name" "$per_pass" "$short" "$pcsim_long") ||
        { unavailable "$label, pcsim / DOSBox" "a pcsim run failed or the long run was not the longer"; return; }
    dosbox=$(program_rate dosbox "$name" "$per_pass" "$short" "$dosbox_long") ||
        { unavailable "$label, pcsim / DOSBox" "a DOSBox run failed or the long run was not the longer"; return; }
    rate_row "$label" "$unit" "$pcsim" "$dosbox"
}

# DEMO.COM as a whole process, start-up and all: runs a second.
demo_com_rates() {
    local label="DEMO.COM whole process" pcsim dosbox
    progress "$label under pcsim and DOSBox (core=dynamic, cycles=max; about 14 s a DOSBox run)"
    if ! [ -f build/dos/DEMO.COM ] || ! command -v dosbox >/dev/null; then
        unavailable "$label, pcsim / DOSBox" "no DEMO.COM or no dosbox"
        return
    fi
    pcsim=$(program_seconds pcsim build/dos/DEMO.COM) && dosbox=$(program_seconds dosbox build/dos/DEMO.COM) &&
        cmp -s "$scratch/program.txt" "$scratch/pcsim.txt" ||
        { unavailable "$label, pcsim / DOSBox" "a run failed or DOSBox's report differs from pcsim's"; return; }
    rate_row "$label" "runs" "$(awk -v t="$pcsim" 'BEGIN { print 1 / t }')" "$(awk -v t="$dosbox" 'BEGIN { print 1 / t }')"
}

emulator_rates() {
    program_rates "Plain instructions (register-only loop)" instructions plain 10 100000 5000000 20000000
    program_rates "Memory-heavy instructions (2 stores, 1 load in 10)" instructions memory 10 100000 2000000 20000000
    program_rates "The same, its cells on a page without code" instructions memory+APART 10 100000 2000000 20000000
    program_rates "The same, its stores made loads (stores on a fast path)" instructions memory+LOADS 10 100000 5000000 20000000
    program_rates "Interrupts (int 10h function 0Dh)" calls interrupts 1 100000 2000000 10000000
    program_rates "Port writes (out 42h)" writes ports 1 100000 10000000 4000000
    demo_com_rates
}

real_time_run() {
    local line
    progress "the real-time run of build/demo (13 s)"
    line=$(bash bench/demo_wall_time.sh) || { unavailable "Real-time run of build/demo" "it failed"; return; }
    # "build/demo wall time: 13.012 s (expected 13.00 s, error +0.09%)"
    row "Real-time run of build/demo (expected 13.00 s)" \
        "$(sed -E 's/.*: ([0-9.]+ s) \(expected [0-9.]+ s, error ([-+0-9.]+%)\)/\1, error \2/' <<<"$line")"
}

# The melody as pcsim --wav records it, measured by build/wav_report.
wav_figures() {
    local wav=$scratch/demo.wav report
    progress "the WAV of the melody"
    if ! ./build/pcsim --fast --wav "$wav" >/dev/null 2>"$scratch/wav.log"; then
        unavailable "WAV of the melody" "pcsim --wav failed: $(head -n 1 "$scratch/wav.log")"
        return
    fi
    if ! report=$(./build/wav_report "$wav" 2>&1); then
        unavailable "WAV of the melody" "wav_report failed: $(head -n 1 <<<"$report")"
        return
    fi
    figure() { awk -v k="$1" '$1 == k { print $2 }' <<<"$report"; }
    row "WAV worst pitch error (pcsim)" "$(figure worst_pitch_error_hz) Hz"
    row "WAV alias floor" "$(figure alias_floor_db) dB"
}

microbenchmarks() {
    local csv
    progress "the routine set on the simulated PC (Google Benchmark)"
    csv=$(./build/h-bench/routine_benchmarks --benchmark_format=csv --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true 2>/dev/null) || {
        unavailable "Routine set on the simulated PC" "the microbenchmarks failed"; return; }
    per_call() { awk -F, -v n="\"$1_median\"" '$1 == n { printf "%.2f %s", $4, $5 }' <<<"$csv"; }
    row "\`Plot\` per call, simulated PC (point on screen)" "$(per_call PlotOnScreen)"
    row "\`Plot\` per call, simulated PC (point clipped)" "$(per_call PlotClipped)"
    row "\`Random\` per call, simulated PC" "$(per_call RandomValue)"
}

# The web page in Debian's chromium (bench/web_page.mjs): what a load
# transfers, its first frame, and a run in the page against the page's own
# C++ run natively (bench/page_run_benchmark.cpp).
web_page() {
    local figures native chromium
    progress "the web page in chromium: its bytes, first frame and runs ($pcsim_runs cold loads)"
    chromium=$(command -v chromium || command -v chromium-browser)
    if ! [ -f build/web/index.html ]; then unavailable "Web page" "build/web was not built (it needs emscripten)"; return; fi
    if [ -z "$chromium" ]; then unavailable "Web page" "chromium is not installed"; return; fi
    if ! bash tests/web/install_modules.sh build/tests/web/modules >"$scratch/modules.log"; then
        unavailable "Web page" "$(sed 's/^skipped: //' "$scratch/modules.log")"; return
    fi
    figures=$(node bench/web_page.mjs --page build/web --chromium "$chromium" --modules build/tests/web/modules/node_modules \
        --loads "$pcsim_runs" 2>"$scratch/web.log") || { unavailable "Web page" "the page's benchmark failed"; return; }
    web() { awk -F= -v k="$1" '$1 == k { print $2 }' <<<"$figures"; }
    row "Web page, bytes transferred gzipped (aim at most 120 KB)" "$(web gzipped_bytes) bytes"
    row "Web page, navigation to first frame (median of $pcsim_runs cold loads; aim 200 ms)" "$(web first_frame_ms) ms"
    row "Web page, a run in the page: the first of a load, later ones (median of $pcsim_runs)" \
        "$(web first_run_ms) ms, $(web later_run_ms) ms"
    native=$(./build/h-bench/page_run_benchmark --benchmark_format=csv --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true 2>/dev/null | awk -F, '$1 == "\"PageRun_median\"" { print $3 }')
    if [ -n "$native" ]; then
        row "Web page, a later run against the same code natively (web/page_run.cpp; page median of $pcsim_runs runs, native of 3 repetitions)" \
            "$(awk -v w="$(web later_run_ms)" -v n="$native" 'BEGIN { printf "%.1f ms against %.1f ms: %.2f×", w, n, w / n }')"
    else
        unavailable "Web page, a run against the same code natively" "build/h-bench/page_run_benchmark failed"
    fi
}

processor() {
    local model
    model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
    echo "${model:-unknown}, $(nproc) logical processors"
}

build
demo_com_size
whole_runs
dos_program_runs
emulator_rates
real_time_run
wav_figures
dosbox_melody
microbenchmarks
web_page

table=$(printf '| Measure | Result |\n|---|---|\n'; printf '%s\n' "${rows[@]}")
echo "$table"
mkdir -p "$(dirname "$results")"
{
    echo "Measured by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'); processor: $(processor)."
    echo
    echo "$table"
} >"$results"
echo "bench: written to $results; make bench-record makes it the table of bench/RESULTS.md" >&2
