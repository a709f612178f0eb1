#!/usr/bin/env python3
"""Markdown table of a tavo_bench JSON report: ns per call and ratios.

    build/default/bench/tavo_bench --benchmark_filter='^(cbrt|sqrt)/' \
        --benchmark_out=bench.json --benchmark_out_format=json
    python3 bench/summarize.py bench.json

For a tavo_filter_bench report, the filter's cost per number against the
library's.
"""
import json
import sys


def main(path):
    with open(path) as f:
        report = json.load(f)
    ns = {}
    filt = {}
    for b in report["benchmarks"]:
        if b["name"].startswith("filter/"):
            if b.get("run_type") != "aggregate" or b.get("aggregate_name") == "median":
                filt[b["name"].split("/")[1]] = b["per_number"] * 1e9
            continue
        fn, impl, rng, loop = b["name"].split("/")[:4]
        ns[(fn, impl, rng, loop)] = b["per_call"] * 1e9
    ctx = report["context"]
    print(f"Host: {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs "
          f"at {ctx.get('mhz_per_cpu', '?')} MHz; {ctx.get('date', '')}")
    print()
    if filt:
        tool, lib = filt.get("tavo-roots"), filt.get("library")
        print(f"tavo-roots: {tool:.0f} ns per number; both roots in a loop: "
              f"{lib:.0f} ns; filter / library = {tool / lib:.2f}")
        return
    print("| range | function | loop | tavo ns | literal ns | platform ns "
          "| literal / tavo | tavo / platform |")
    print("|---|---|---|---:|---:|---:|---:|---:|")
    ranges = []
    for key in ns:
        if key[2] not in ranges:
            ranges.append(key[2])
    for rng in ranges:
        for fn in ("cbrt", "sqrt"):
            for loop in ("throughput", "latency"):
                t = ns.get((fn, "tavo", rng, loop))
                lit = ns.get((fn, "literal", rng, loop))
                plat = ns.get((fn, "platform", rng, loop))
                if None in (t, lit, plat):
                    continue
                print(f"| {rng} | {fn} | {loop} | {t:.1f} | {lit:.1f} | "
                      f"{plat:.1f} | {lit / t:.2f} | {t / plat:.1f} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench.json")
