#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A pass loop's cost by LLVM's pipeline model (llvm-mca), per element-pass.

    python3 bench/loop_mca.py build/default/libtavo.so 'near_one_groups<' \\
        --mcpu znver3
    python3 bench/loop_mca.py build/aarch64/libtavo.so.1 'near_one_groups<' \\
        --triple aarch64 --mcpu neoverse-n1 --objdump aarch64-linux-gnu-objdump
    python3 bench/loop_mca.py build/ppc64le/libtavo.so.1 'near_one_groups<' \\
        --triple powerpc64le --mcpu pwr9 --objdump powerpc64le-linux-gnu-objdump
    python3 bench/loop_mca.py build/s390x/libtavo.so.1 'near_one_groups<' \\
        --triple s390x --mcpu z15 --objdump s390x-linux-gnu-objdump

Finds, in each function whose demangled name contains PATTERN, the
shortest loop (a backward branch) that divides (with --all, every such
loop: a function with several, say a square root's jump and its passes,
shows which is which by its instructions' count), hands its instructions
to llvm-mca for the named core, and prints the model's cycles an
iteration, the lanes its divides take (a ymm divide 4 lanes, zmm 8, xmm,
v.2d, POWER's xvdivdp or z/Architecture's vfddb 2, a scalar one 1) and cycles per element-pass:
an estimate of the model, not a measurement.  A loop with two divides per
lane-pass (a scalar cube-root pass has x / (g*g) and the division by 3)
counts its lanes once per pass: give --divides-per-pass 2 for it, and
loops with fewer divides than that are passed over.
"""
import argparse
import re
import subprocess
import sys


def lanes_of(instruction):
    if re.match(r"v?div[sp]d", instruction) or instruction.startswith(
            "vdivpd"):
        if "%zmm" in instruction:
            return 8
        if "%ymm" in instruction:
            return 4
        if "divsd" in instruction:
            return 1
        return 2
    if instruction.startswith("fdiv"):
        return 2 if ".2d" in instruction else 1
    # POWER: the VSX divide of two doubles, the scalar ones
    if instruction.startswith("xvdivdp"):
        return 2
    if instruction.startswith("xsdivdp"):
        return 1
    # z/Architecture: the vector divide of two doubles; the scalar ones,
    # BFP's ddbr and ddb and the vector facility's wfddb
    if instruction.startswith("vfddb"):
        return 2
    if re.match(r"(?:ddbr?|wfddb)\s", instruction):
        return 1
    return 0


# A branch to an address: x86's jumps, AArch64's b, b.cond, cb(n)z and
# tb(n)z, POWER's b, bc's conditions (with a hint) and bdnz,
# z/Architecture's j and jCOND (jg..., brc), its branches on count (brct,
# brctg) and its compares and branches (cgrj, cij, clgij, ... and their
# conditions).
BRANCH = (r"(?:j\w*|b\.\w+|b|cbn?z|tbn?z"
          r"|b(?:dn?z|ne|eq|lt|gt|le|ge|ns|so)[+-]?"
          r"|brct\w*|brc|cl?g?[ri]?j\w*)\s")


def loops(objdump, binary, pattern):
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", binary],
                         check=True, capture_output=True, text=True).stdout
    for function in re.split(r"\n(?=[0-9a-f]+ <)", out):
        head = function.split("\n", 1)[0]
        if pattern not in head:
            continue
        code = []
        for line in function.split("\n")[1:]:
            m = re.match(r"\s+([0-9a-f]+):\t(.*)", line)
            if m:
                code.append((int(m.group(1), 16), m.group(2).strip()))
        at = {a: i for i, (a, _) in enumerate(code)}
        for i, (a, text) in enumerate(code):
            m = re.match(BRANCH + r"\s*.*?([0-9a-f]+)\s+<", text)
            if not m:
                continue
            target = int(m.group(1), 16)
            if target < a and target in at:
                body = [t for _, t in code[at[target]:i]]
                if any(lanes_of(t) for t in body):
                    yield head, body


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("binary")
    p.add_argument("pattern")
    p.add_argument("--mcpu", required=True)
    p.add_argument("--triple", default="x86_64")
    p.add_argument("--objdump", default="objdump")
    p.add_argument("--divides-per-pass", type=int, default=1)
    p.add_argument("--all", action="store_true")
    a = p.parse_args()
    found = {}
    for head, body in loops(a.objdump, a.binary, a.pattern):
        # A pass makes all its divides: a shorter loop with fewer (the
        # scalar cube root's far passes, which divide by 3 alone, laid out
        # as a loop of their own on s390x) is not one.
        if sum(lanes_of(t) > 0 for t in body) < a.divides_per_pass:
            continue
        if a.all:
            found.setdefault(head, []).append(body)
        # The innermost loop of each function: the shortest that divides.
        elif head not in found or len(body) < len(found[head][0]):
            found[head] = [body]
    if not found:
        sys.exit(f"no dividing loop in a function matching {a.pattern!r}")
    for head, body in ((h, b) for h, bodies in found.items() for b in bodies):
        text = "\n".join(
            re.sub(r"\s+[#/].*", "", t) for t in body
            if not re.match(BRANCH, t)) + "\n"
        if a.triple.startswith("powerpc"):
            # objdump names POWER's registers r2, f1, v3, vs4, cr7;
            # llvm-mca reads them with a % in front.
            text = re.sub(r"(?<![\w%])(r|f|v|vs|cr)(\d+)\b", r"%\1\2", text)
        iterations = 200
        run = subprocess.run(
            ["llvm-mca", f"-mtriple={a.triple}", f"-mcpu={a.mcpu}",
             f"-iterations={iterations}"], input=text,
            capture_output=True, text=True)
        if run.returncode != 0:
            print(f"{head}: llvm-mca could not read the loop: "
                  f"{run.stderr.splitlines()[0] if run.stderr else ''}",
                  file=sys.stderr)
            continue
        report = run.stdout
        cycles = int(re.search(r"Total Cycles:\s+(\d+)", report).group(1))
        lanes = sum(lanes_of(t) for t in body) / a.divides_per_pass
        per = cycles / iterations
        print(f"{head.split('<', 1)[1][:-2][:110]}")
        print(f"  {a.mcpu}: {len(body)} instructions, {per:.1f} cycles an "
              f"iteration, {lanes:g} element-passes, "
              f"{per / lanes:.2f} cycles per element-pass (model)")


if __name__ == "__main__":
    main()
