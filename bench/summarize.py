#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Markdown table of a tavo_bench JSON report: ns per call and ratios.

    build/default/bench/tavo_bench --benchmark_filter='^(cbrt|sqrt)/' \
        --benchmark_out=build/bench.json --benchmark_out_format=json
    python3 bench/summarize.py build/bench.json

For a tavo_filter_bench report, the filter's cost per number against the
library's.  Benchmarks named batch/... get tables of their own: ns per
element of the array functions (as linked, and each kernel on its own), the
scalar loop, with the ratios, and of the other libraries (the platform's
loop, libmvec, SLEEF; other bits).  With --svg FILE it also draws the
round-to-nearest rows as a picture.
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
    """The ranges named in the report, narrowest first, positive ones before
    those of both signs ("[lo,hi]", "+-[lo,hi]")."""
    def key(rng):
        lo, hi = (float(v) for v in rng.lstrip("+-").strip("[]").split(","))
        return (rng.startswith("+-"), hi / lo)
    return sorted({k[2] for k in batch}, key=key)


# The library's own columns: the array functions as linked, each kernel on
# its own, and the scalar calls; then what users would pick instead, with
# other bits.
OURS = ["array", "avx512", "avx2", "sse2", "portable", "scalar"]
OTHERS = ["platform", "libmvec-avx2", "libmvec-avx512", "sleef-avx2",
          "sleef-avx512"]
MODES = ("nearest", "upward", "downward", "towardzero")


def print_batch(batch):
    present = {k[1] for k in batch}
    ours = [i for i in OURS if i in present]
    print("| range | function | mode | " +
          " | ".join(f"{i} ns" for i in ours) +
          " | scalar / array | platform / array |")
    print("|---|---|---|" + "---:|" * (len(ours) + 2))
    for rng in ranges_of(batch):
        for fn in ("cbrt", "sqrt"):
            for mode in MODES:
                row = [batch.get((fn, i, rng, mode)) for i in ours]
                a = batch.get((fn, "array", rng, mode))
                s = batch.get((fn, "scalar", rng, mode))
                pl = batch.get((fn, "platform", rng, mode))
                if a is None or s is None:
                    continue
                cells = " | ".join("" if v is None else f"{v:.1f}" for v in row)
                plr = "" if pl is None else f"{pl / a:.2f}"
                print(f"| {rng} | {fn} | {mode} | {cells} | {s / a:.1f} | "
                      f"{plr} |")
    others = [i for i in OTHERS if i in present]
    if not others:
        return
    print()
    print("Other libraries, other bits (round-to-nearest; ns per element):")
    print()
    print("| range | function | array ns | " +
          " | ".join(f"{i} ns" for i in others) + " |")
    print("|---|---|---:|" + "---:|" * len(others))
    for rng in ranges_of(batch):
        for fn in ("cbrt", "sqrt"):
            a = batch.get((fn, "array", rng, "nearest"))
            if a is None:
                continue
            cells = " | ".join(
                "" if batch.get((fn, i, rng, "nearest")) is None
                else f"{batch[(fn, i, rng, 'nearest')]:.1f}" for i in others)
            print(f"| {rng} | {fn} | {a:.1f} | {cells} |")


def svg(batch, path):
    """Grouped bars, log scale: ns per element in round-to-nearest, positive
    arguments; the other libraries hatched (other bits)."""
    palette = {"array": "#1b6ca8", "avx512": "#2e86c1", "avx2": "#5dade2",
               "sse2": "#85c1e9", "portable": "#aed6f1", "scalar": "#c0392b",
               "platform": "#7d7d7d", "libmvec-avx2": "#b7950b",
               "libmvec-avx512": "#f1c40f", "sleef-avx2": "#1e8449",
               "sleef-avx512": "#58d68d"}
    present = {k[1] for k in batch}
    impls = [i for i in OURS + OTHERS if i in present]
    groups = []
    for rng in ranges_of(batch):
        if rng.startswith("+-"):
            continue
        for fn in ("cbrt", "sqrt"):
            if (fn, "array", rng, "nearest") in batch:
                groups.append((fn, rng))
    import math
    w, h, left, bottom, top = 900, 420, 60, 110, 30
    lo, hi = -1, 4  # 0.1 ns .. 10^4 ns
    def y(v):
        t = (math.log10(max(v, 0.1)) - lo) / (hi - lo)
        return top + (1 - t) * (h - top - bottom)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           'font-family="sans-serif" font-size="12">',
           f'<rect width="{w}" height="{h}" fill="white"/>',
           '<defs><pattern id="other" width="6" height="6" '
           'patternUnits="userSpaceOnUse" patternTransform="rotate(45)">'
           '<rect width="3" height="6" fill="white" fill-opacity="0.6"/>'
           '</pattern></defs>']
    for p in range(lo, hi + 1):
        yy = y(10 ** p)
        out.append(f'<line x1="{left}" y1="{yy:.1f}" x2="{w - 10}" '
                   f'y2="{yy:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{left - 6}" y="{yy + 4:.1f}" '
                   f'text-anchor="end">{10 ** p:g}</text>')
    out.append(f'<text x="14" y="{(h - bottom) / 2}" '
               f'transform="rotate(-90 14 {(h - bottom) / 2})" '
               'text-anchor="middle">ns per element (log scale)</text>')
    gw = (w - left - 20) / max(len(groups), 1)
    bw = gw / (len(impls) + 1)
    for g, (fn, rng) in enumerate(groups):
        x0 = left + 10 + g * gw
        for k, impl in enumerate(impls):
            v = batch.get((fn, impl, rng, "nearest"))
            if v is None:
                continue
            x = x0 + k * bw
            bar = (f'x="{x:.1f}" y="{y(v):.1f}" width="{bw - 1:.1f}" '
                   f'height="{h - bottom - y(v):.1f}"')
            out.append(f'<rect {bar} fill="{palette[impl]}">'
                       f'<title>{fn} {impl} {rng}: {v:.2f} ns</title></rect>')
            if impl in OTHERS:
                out.append(f'<rect {bar} fill="url(#other)"/>')
        cx = x0 + gw / 2 - bw / 2
        out.append(f'<text x="{cx:.1f}" y="{h - bottom + 15}" '
                   f'text-anchor="middle">{fn} {rng}</text>')
    for k, impl in enumerate(impls):
        x = left + 10 + (k % 5) * 165
        yy = h - 60 + (k // 5) * 20
        out.append(f'<rect x="{x}" y="{yy}" width="12" height="12" '
                   f'fill="{palette[impl]}"/>')
        if impl in OTHERS:
            out.append(f'<rect x="{x}" y="{yy}" width="12" height="12" '
                       'fill="url(#other)"/>')
        label = impl + (" (other bits)" if impl in OTHERS else "")
        out.append(f'<text x="{x + 16}" y="{yy + 10}">{label}</text>')
    out.append(f'<text x="{w / 2}" y="18" text-anchor="middle">'
               'Arrays of 4096 log-uniform positive arguments, '
               'round-to-nearest (one machine: see the README)</text>')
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
