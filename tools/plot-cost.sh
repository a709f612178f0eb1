#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes cost.csv and cost.svg into DIR (build/cost unless given; the
# copies in docs/ come from it): latency of one call against the binary
# exponent of the argument, for the library, the literal iteration it
# matches, and the platform's cbrt/sqrt.
#
#   bash tools/plot-cost.sh [DIR]
#
# The times come from the cost/ benchmarks of build/default/bench/tavo_bench
# (Google Benchmark, one process, every function through a pointer).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/cost}
mkdir -p "$out"

if ! command -v gnuplot >/dev/null; then
	if [ "$(id -u)" -eq 0 ]; then
		apt-get update -q && DEBIAN_FRONTEND=noninteractive \
			apt-get install -y -q --no-install-recommends gnuplot-nox
	else
		echo "plot-cost.sh: needs gnuplot (apt-get install gnuplot-nox)" >&2
		exit 1
	fi
fi

cmake --preset default >/dev/null
cmake --build --preset default --target tavo_bench >/dev/null
raw=build/default/cost-raw.csv
build/default/bench/tavo_bench --benchmark_filter='^cost/' \
	--benchmark_min_time=0.05 --benchmark_format=csv >"$raw"

# Rows "cost/<fn>/<impl>/<exponent>",... with the per_call counter (seconds)
# in the last column; one line per exponent, in nanoseconds.
awk -F, '
	/^"cost\// {
		name = $1; gsub(/"/, "", name); split(name, p, "/")
		ns[p[4], p[2] "_" p[3]] = $NF * 1e9; e[p[4]] = 1
	}
	END {
		cols = "cbrt_tavo cbrt_literal cbrt_platform sqrt_tavo sqrt_literal sqrt_platform"
		n = split(cols, c, " ")
		printf "exponent"; for (i = 1; i <= n; i++) printf ",%s_ns", c[i]; print ""
		for (x = -1074; x <= 1023; x++) if (x in e) {
			printf "%d", x; for (i = 1; i <= n; i++) printf ",%.2f", ns[x, c[i]]; print ""
		}
	}' "$raw" >"$out/cost.csv"

gnuplot <<PLOT
set terminal svg size 900,600 font "sans,12" background "white" noenhanced
set output "$out/cost.svg"
set datafile separator ","
set title "Time per call against the binary exponent of the argument"
set xlabel "binary exponent e of the argument (arguments in [2^e, 2^(e+1)))"
set ylabel "ns per call (latency, log scale)"
set logscale y
set grid
set key outside bottom center horizontal maxrows 2
set xrange [-1074:1023]
plot "$out/cost.csv" using 1:2 skip 1 with lines lw 2 lc rgb "#1f77b4" title "_TavoCubeRoot", \
     "" using 1:3 skip 1 with lines lw 1 dt 2 lc rgb "#1f77b4" title "cube root, literal iteration", \
     "" using 1:4 skip 1 with lines lw 1 lc rgb "#7f7f7f" title "cbrt", \
     "" using 1:5 skip 1 with lines lw 2 lc rgb "#d62728" title "_TavoSquareRoot", \
     "" using 1:6 skip 1 with lines lw 1 dt 2 lc rgb "#d62728" title "square root, literal iteration", \
     "" using 1:7 skip 1 with lines lw 1 lc rgb "#000000" title "sqrt"
PLOT
echo "wrote $out/cost.csv and $out/cost.svg"
