#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The floor under each kernel, and how far above it the arrays run.

    python3 bench/floor.py [--batch build/batch.json] [--cpu 6]

For each kernel this processor runs, each range of the benchmark and each
root: the passes an element makes (tavo_floor_passes, counted in the traced
build), the costs of the divide and of the blind pass on this machine
(tavo_floor_bench, pinned to one core, repeated), and

    floor = full / lanes * divide + blind / lanes * blind pass

in ns per element, `lanes` being the vector's (8 AVX-512, 4 AVX2, 2 SSE2,
1 for the portable kernel's divsd).  A second floor counts the lane-slots of the
full passes instead of the passes (a group's stopped lanes still take the
divider).  With --batch, a tavo_bench report of the batch/ benchmarks, the
kernels' ns per element and the ratios ns / floor.

It runs the two programs of build/default/bench unless given their reports
(--costs FILE: tavo_floor_bench's JSON; --passes FILE: tavo_floor_passes's);
--repetitions N (5) and --min-time S (0.2) go to tavo_floor_bench, and
--modes all counts the four rounding modes (else round-to-nearest).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

# Kernel: its divide, its blind pass's benchmark, the lanes of a vector.
KERNELS = {
    "avx512": ("vdivpd-zmm", "avx512", 8),
    "avx2": ("vdivpd-ymm", "avx2", 4),
    "sse2": ("divpd-xmm", "sse2", 2),
    "portable": ("divsd", "portable", 1),
}
# Rounding down, a blind pass steps to the double below g first.
BLIND_P = {"nearest": "g", "upward": "g", "downward": "below",
           "towardzero": "below"}


def costs_of(report):
    """name -> (median, least, greatest) of per_op in ns, or of ghz, over
    the repetitions."""
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        value = b["ghz"] if "ghz" in b else b["per_op"] * 1e9
        runs.setdefault(name, []).append(value)
    return {n: (statistics.median(v), min(v), max(v)) for n, v in runs.items()}


def batch_of(report):
    """(fn, kernel, range, mode) -> ns per element, the median run."""
    batch = {}
    for b in report["benchmarks"]:
        if not b["name"].startswith("batch/"):
            continue
        if b.get("repetitions", 1) > 1 and (
                b.get("run_type") != "aggregate"
                or b.get("aggregate_name") != "median"):
            continue
        _, fn, impl, rng, mode = b.get("run_name", b["name"]).split("/")[:5]
        batch[(fn, impl, rng, mode)] = b["per_call"] * 1e9
    return batch


def spread(c, digits=2):
    med, lo, hi = c
    return f"{med:.{digits}f} ({lo:.{digits}f}–{hi:.{digits}f})"


def run(args):
    bench = os.path.join(args.build, "bench")
    if args.passes:
        with open(args.passes) as f:
            passes = json.load(f)
    else:
        cmd = [os.path.join(bench, "tavo_floor_passes")]
        if args.modes == "all":
            cmd += ["--modes", "all"]
        passes = json.loads(subprocess.run(cmd, check=True,
                                           capture_output=True,
                                           text=True).stdout)
    if args.costs:
        with open(args.costs) as f:
            costs = json.load(f)
    else:
        cmd = ["taskset", "-c", str(args.cpu),
               os.path.join(bench, "tavo_floor_bench"),
               f"--benchmark_repetitions={args.repetitions}",
               f"--benchmark_min_time={args.min_time}",
               "--benchmark_enable_random_interleaving=true",
               "--benchmark_format=json"]
        costs = json.loads(subprocess.run(cmd, check=True,
                                          capture_output=True,
                                          text=True).stdout)
    batch = {}
    if args.batch:
        with open(args.batch) as f:
            batch = batch_of(json.load(f))
    return passes, costs, batch


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default="build/default")
    p.add_argument("--cpu", default="6")
    p.add_argument("--repetitions", type=int, default=5)
    p.add_argument("--min-time", default="0.2")
    p.add_argument("--costs")
    p.add_argument("--passes")
    p.add_argument("--batch")
    p.add_argument("--modes", choices=["nearest", "all"], default="nearest")
    args = p.parse_args()
    passes, report, batch = run(args)
    cost = costs_of(report)
    ctx = report["context"]
    ghz = cost.get("floor/clock")
    print(f"Machine: {ctx.get('cpu_model', '?')} ({ctx.get('host_name', '?')}), "
          f"AVX-512: {ctx.get('cpu_avx512', '').strip() or 'none'}; "
          f"arrays take the {ctx.get('kernel', '?')} kernel; "
          f"{ctx.get('date', '')}")
    if ghz:
        print(f"Clock while measured (dependent additions): "
              f"{spread(ghz)} GHz")
    print(f"Medians of {args.repetitions if not args.costs else 'the'} "
          "repetitions, (least–greatest).")
    print()

    def cycles(c):
        return "" if not ghz else f"{c[0] * ghz[0]:.2f}"

    print("| kernel | divide | ns a divide | cycles | blind pass | "
          "ns a vector | cycles | kernel's blind() ns a vector |")
    print("|---|---|---:|---:|---|---:|---:|---:|")
    for k, (div, blind, lanes) in KERNELS.items():
        d = cost.get(f"floor/divide/{div}")
        if d is None:
            continue
        for pv in ("g", "below"):
            b = cost.get(f"floor/blind/{blind}/{pv}")
            kb = cost.get(f"floor/kernel-blind/{k}/{pv}")
            if b is None:
                continue
            kbs = "" if kb is None else f"{kb[0] * lanes:.3f}"
            label = "p = g" if pv == "g" else "p = below(g)"
            print(f"| {k} | {div} | {spread(d, 3)} | {cycles(d)} | {label} | "
                  f"{spread(b, 3)} | {cycles(b)} | {kbs} |")
    print()

    print("Per element: full passes (with a divide), lane-slots of the "
          "full passes, blind passes; the floor from the passes and from "
          "the slots, ns.")
    print()
    cols = ["kernel", "range", "root", "mode", "full", "slots", "blind",
            "floor ns", "floor (slots) ns"]
    if batch:
        cols += ["array ns", "ns / floor", "ns / floor (slots)"]
    print("| " + " | ".join(cols) + " |")
    print("|---|---|---|---|" + "---:|" * (len(cols) - 4))
    for r in passes["rows"]:
        k = r["kernel"]
        if k not in KERNELS:
            continue
        div, blind, lanes = KERNELS[k]
        d = cost.get(f"floor/divide/{div}")
        b = cost.get(f"floor/blind/{blind}/{BLIND_P[r['mode']]}")
        if d is None or b is None:
            continue
        floor = r["full"] / lanes * d[0] + r["blind"] / lanes * b[0]
        slots = r["slots"] / lanes * d[0] + r["blind"] / lanes * b[0]
        cells = [k, r["range"], r["fn"], r["mode"], f"{r['full']:.2f}",
                 f"{r['slots']:.2f}", f"{r['blind']:.1f}", f"{floor:.2f}",
                 f"{slots:.2f}"]
        if batch:
            ns = batch.get((r["fn"], k, r["range"], r["mode"]))
            cells += ["", "", ""] if ns is None else [
                f"{ns:.2f}", f"{ns / floor:.2f}", f"{ns / slots:.2f}"]
        print("| " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
