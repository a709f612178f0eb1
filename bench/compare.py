#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two builds of tavo_bench side by side: speed of NEW against OLD.

    python3 bench/compare.py OLD/bench/tavo_bench build/default/bench/tavo_bench \\
        --filter '^batch/(cbrt|sqrt)/avx2/' --cpu 2

Runs the two binaries alternately (--rounds times, each with
--repetitions repetitions), keeps each benchmark's least time over all its
runs (the least is the run that other work on the host disturbed least),
and prints old ns, new ns and old / new per benchmark.  Benchmarks named
batch/... report per_call, ns an element; others their real time.
"""
import argparse
import csv
import io
import subprocess


def run(binary, pattern, cpu, repetitions):
    command = [binary, f"--benchmark_filter={pattern}",
               "--benchmark_min_time=0.05",
               f"--benchmark_repetitions={repetitions}",
               "--benchmark_format=csv"]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    out = subprocess.run(command, check=True, capture_output=True,
                         text=True).stdout
    rows = list(csv.reader(io.StringIO(out)))
    header = next((i for i, r in enumerate(rows) if r and r[0] == "name"),
                  None)
    if header is None:
        raise SystemExit(f"{binary}: no benchmark matches {pattern!r}")
    names = rows[header]
    times = {}
    for r in rows[header + 1:]:
        row = dict(zip(names, r))
        name = row["name"]
        if name.rsplit("_", 1)[-1] in ("mean", "median", "stddev", "cv"):
            continue
        ns = float(row["real_time"])
        if row.get("per_call"):
            ns = float(row["per_call"]) * 1e9
        times.setdefault(name, []).append(ns)
    return times


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--filter", default="^batch/")
    p.add_argument("--cpu", type=int)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--repetitions", type=int, default=3)
    a = p.parse_args()
    least = {"old": {}, "new": {}}
    for _ in range(a.rounds):
        for which in ("old", "new"):
            for name, ns in run(getattr(a, which), a.filter, a.cpu,
                                a.repetitions).items():
                least[which][name] = min(ns + [least[which].get(
                    name, float("inf"))])
    print("| benchmark | old ns | new ns | old / new |")
    print("|---|---:|---:|---:|")
    for name in sorted(least["new"]):
        if name in least["old"]:
            o, n = least["old"][name], least["new"][name]
            print(f"| {name} | {o:.2f} | {n:.2f} | {o / n:.2f} |")


if __name__ == "__main__":
    main()
