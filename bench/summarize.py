#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Markdown table of a tavo_bench JSON report: ns per call and ratios.

    build/default/bench/tavo_bench --benchmark_filter='^(cbrt|sqrt)/' \
        --benchmark_out=bench.json --benchmark_out_format=json
    python3 bench/summarize.py bench.json

For a tavo_filter_bench report, the filter's cost per number against the
library's.  Benchmarks named batch/... get a table of their own: ns per
element of the array functions (dispatched and portable kernel), the scalar
loop and the platform's functions, with the ratios.  With --svg FILE it also
draws that table's round-to-nearest rows as a picture.
"""
import json
import sys


def main(path):
    with open(path) as f:
        report = json.load(f)
    ns = {}
    filt = {}
    batch = {}
    for b in report["benchmarks"]:
        if b["name"].startswith("batch/"):
            # With --benchmark_repetitions, the median of the runs.
            if b.get("repetitions", 1) > 1 and (
                    b.get("run_type") != "aggregate"
                    or b.get("aggregate_name") != "median"):
                continue
            name = b.get("run_name", b["name"])
            _, fn, impl, rng, mode = name.split("/")[:5]
            batch[(fn, impl, rng, mode)] = b["per_call"] * 1e9
            continue
        if b["name"].startswith("filter/"):
            if b.get("run_type") != "aggregate" or b.get("aggregate_name") == "median":
                filt[b["name"].split("/")[1]] = b["per_number"] * 1e9
            continue
        parts = b["name"].split("/")
        fn, impl, rng, loop = parts[:4]
        if len(parts) > 4:
            loop += "/" + parts[4]
        ns[(fn, impl, rng, loop)] = b["per_call"] * 1e9
    ctx = report["context"]
    print(f"Host: {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs "
          f"at {ctx.get('mhz_per_cpu', '?')} MHz; {ctx.get('date', '')}")
    print()
    if filt:
        tool, lib = filt.get("tavo-roots"), filt.get("library")
        print(f"tavo-roots: {tool:.0f} ns per number; both roots in a loop: "
              f"{lib:.0f} ns; filter / library = {tool / lib:.2f}")
        return None
    if ns:
        print_scalar(ns)
        print()
    if batch:
        print_batch(batch)
    return batch


def print_scalar(ns):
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
    # Directed modes on the wide range: the library against the literal
    # iteration.
    for fn in ("cbrt", "sqrt"):
        for mode in ("downward", "towardzero"):
            t = ns.get((fn, "tavo", "[1e-300,1e300]", "throughput/" + mode))
            lit = ns.get((fn, "literal", "[1e-300,1e300]",
                          "throughput/" + mode))
            if t and lit:
                print(f"| [1e-300,1e300] | {fn} | throughput, {mode} | "
                      f"{t:.1f} | {lit:.1f} | | {lit / t:.2f} | |")


def ranges_of(batch):
    """The ranges named in the report, narrowest first ("[lo,hi]")."""
    def width(rng):
        lo, hi = (float(v) for v in rng.strip("[]").split(","))
        return hi / lo
    return sorted({key[2] for key in batch}, key=width)


def print_batch(batch):
    print("| range | function | mode | array ns | portable ns | scalar ns "
          "| platform ns | scalar / array | scalar / portable |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|")
    for rng in ranges_of(batch):
        for fn in ("cbrt", "sqrt"):
            for mode in ("nearest", "upward", "downward", "towardzero"):
                a = batch.get((fn, "array", rng, mode))
                p = batch.get((fn, "portable", rng, mode))
                s = batch.get((fn, "scalar", rng, mode))
                pl = batch.get((fn, "platform", rng, mode))
                if None in (a, p, s, pl):
                    continue
                print(f"| {rng} | {fn} | {mode} | {a:.1f} | {p:.1f} | "
                      f"{s:.1f} | {pl:.1f} | {s / a:.1f} | {s / p:.2f} |")


def svg(batch, path):
    """Grouped bars, log scale: ns per element in round-to-nearest."""
    impls = [("array", "#1b6ca8"), ("portable", "#7fb3d5"),
             ("scalar", "#c0392b"), ("platform", "#7d7d7d")]
    groups = []
    for rng in ("[0.5,2]", "[1e-6,1e6]", "[1e-300,1e300]"):
        for fn in ("cbrt", "sqrt"):
            if (fn, "array", rng, "nearest") in batch:
                groups.append((fn, rng))
    import math
    w, h, left, bottom, top = 760, 380, 60, 70, 30
    lo, hi = 0, 4  # 1 ns .. 10^4 ns
    def y(v):
        t = (math.log10(max(v, 1.0)) - lo) / (hi - lo)
        return top + (1 - t) * (h - top - bottom)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           'font-family="sans-serif" font-size="12">',
           f'<rect width="{w}" height="{h}" fill="white"/>']
    for p in range(lo, hi + 1):
        yy = y(10 ** p)
        out.append(f'<line x1="{left}" y1="{yy:.1f}" x2="{w - 10}" '
                   f'y2="{yy:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{yy + 4:.1f}" '
                   f'text-anchor="end">{10 ** p}</text>')
    out.append(f'<text x="14" y="{h / 2}" transform="rotate(-90 14 {h / 2})" '
               'text-anchor="middle">ns per element (log scale)</text>')
    gw = (w - left - 20) / len(groups)
    bw = gw / (len(impls) + 1)
    for g, (fn, rng) in enumerate(groups):
        x0 = left + 10 + g * gw
        for k, (impl, colour) in enumerate(impls):
            v = batch[(fn, impl, rng, "nearest")]
            x = x0 + k * bw
            out.append(f'<rect x="{x:.1f}" y="{y(v):.1f}" width="{bw - 2:.1f}" '
                       f'height="{h - bottom - y(v):.1f}" fill="{colour}">'
                       f'<title>{fn} {impl} {rng}: {v:.1f} ns</title></rect>')
        cx = x0 + gw / 2 - bw / 2
        out.append(f'<text x="{cx:.1f}" y="{h - bottom + 15}" '
                   f'text-anchor="middle">{fn}</text>')
        out.append(f'<text x="{cx:.1f}" y="{h - bottom + 29}" '
                   f'text-anchor="middle">{rng}</text>')
    for k, (impl, colour) in enumerate(impls):
        x = left + 10 + k * 150
        out.append(f'<rect x="{x}" y="{h - 20}" width="12" height="12" '
                   f'fill="{colour}"/>')
        out.append(f'<text x="{x + 16}" y="{h - 10}">{impl}</text>')
    out.append(f'<text x="{w / 2}" y="18" text-anchor="middle">'
               'Arrays of 4096 log-uniform arguments, round-to-nearest</text>')
    out.append('</svg>')
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    args = sys.argv[1:]
    svg_path = None
    if "--svg" in args:
        i = args.index("--svg")
        svg_path = args[i + 1]
        del args[i:i + 2]
    result = main(args[0] if args else "bench.json")
    if svg_path and result:
        svg(result, svg_path)
