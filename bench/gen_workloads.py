#!/usr/bin/env python3
"""Times the generator on four headless batch workloads (median of 5 whole-process runs each) and
reports wall time and peak memory:

  plain    200,000 text lines of about 60 characters, no tokens
  plain1m  1,000,000 such lines, against `cat` of the same file (the copy goal is a ratio)
  loop     two nested REPEAT loops, 400 x 500 passes over a 5-line body of 3 macros each
  nested   FOR EACH SCR x FOR EACH FLD over 36 screens x 128 fields (real .ATR files), 4 lines
           per field with 4 macros and an IF, one header line per screen
  include  20,000 INCLUDEs of a 4-line partial with one macro

Usage: bench/gen_workloads.py [path/to/generator] [workload ...]   (default build/bin/generator)
The same workloads side by side with the peer engines: bench/run_bench.py (make bench).
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5


def crlf(lines):
    return "".join(l + "\r\n" for l in lines).encode()


def gif(root, screens=()):
    lines = ["VNTRC.GIF", f"{root}/out", "OUT.TXT", f"{root}/tpl", "MAIN.TPL", f"{root}/scr"]
    lines += list(screens) + [""] * (36 - len(screens))
    return crlf(lines)


# What the nested workload's screens hold; the peers get the same values as data of their own kind.
SCREENS = tuple(f"SCR{s:02}" for s in range(1, 37))
FIELDS_PER_SCREEN = 128
LOOP_OUTER, LOOP_INNER, LOOP_NAME = 400, 500, "Widget"
INCLUDES = 20_000


def fields(nfields):
    """(name, type, length, line) of each field, in screen order."""
    types = "SIRLDMGB"
    return [(f"FLD{f:03}", types[f % len(types)], 10, f % 24 + 1) for f in range(nfields)]


def atr(nfields):
    lines = ["<<VN01.00>>", "0", "0", "1", "0", "1", "7", "0", "0", str(nfields)]
    for f, (name, t, length, line) in enumerate(fields(nfields)):
        lines += ["<<FIELD>>", str(line), str((f // 24) * 12 + 1), str(length), name, "N", t, "0",
                  "XXXXXXXXXX", "", "7", "Y" if f % 3 == 0 else "N", "", "", "", "1", "", "", "", ""]
    lines.append("<<END>>")
    return crlf(lines)


def plain_lines(n):
    text = "The quick brown fox jumps over the lazy dog; line number %07d."
    return [text % i for i in range(n)]


def plain(n):
    return crlf(["<<BEGIN>>"] + plain_lines(n))


def setup(root: pathlib.Path, name: str):
    for d in ("work", "out", "tpl", "scr"):
        (root / d).mkdir(parents=True, exist_ok=True)
    screens = ()
    if name == "plain":
        tpl = plain(200_000)
    elif name == "plain1m":
        tpl = plain(1_000_000)
    elif name == "loop":
        body = [f"row {{{{I}}}} col {{{{J}}}} name {{{{NAME}}}} part {k}" for k in range(5)]
        tpl = crlf(["<<BEGIN>>", f"<<SET NAME={LOOP_NAME}>>", "<<SET I=0>>", "<<REPEAT>>", "<<ADD I 1>>",
                    "<<SET J=0>>", "<<REPEAT>>", "<<ADD J 1>>"] + body
                   + [f"<<UNTIL J={LOOP_INNER}>>", f"<<UNTIL I={LOOP_OUTER}>>"])
    elif name == "nested":
        screens = SCREENS
        for s in screens:
            (root / "scr" / f"{s}.ATR").write_bytes(atr(FIELDS_PER_SCREEN))
        tpl = crlf(["<<BEGIN>>", "<<FOR EACH SCR>>", "Screen {{SCRNAME}} has {{FLDTOTAL}} fields", "<<FOR EACH FLD>>",
                    "field {{FLDNAME}} {{TYPE}} {{LENGTH}} {{LIN}}", "<<IF {{TYPE}}=S>>", "  string {{FLDNAME}}",
                    "<<ENDIF>>", "<<ENDFOR>>", "<<ENDFOR>>"])
    elif name == "include":
        (root / "tpl" / "PART.TPL").write_bytes(crlf(["partial for {{SCRTOTAL}} screens", "second line",
                                                      "third line", "fourth line"]))
        tpl = crlf(["<<BEGIN>>"] + ["<<INCLUDE PART>>"] * INCLUDES)
    else:
        raise SystemExit(f"unknown workload {name}")
    (root / "tpl" / "MAIN.TPL").write_bytes(tpl)
    (root / "work" / "VNTRC.GIF").write_bytes(gif(root, screens))


def timed(argv, env, cwd, stdout=subprocess.DEVNULL):
    # The peak comes from /usr/bin/time: a child forked from this Python process would count the
    # parent's pages it started with.
    with tempfile.NamedTemporaryFile("r", suffix=".peak") as peak:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + argv, env=env, cwd=cwd,
                           stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        try:
            kib = float(peak.read().split()[-1])
        except (ValueError, IndexError):
            kib = 0.0
    return wall, kib / 1024.0, p.returncode


def main():
    args = sys.argv[1:]
    if args[:1] == ["--setup"]:
        setup(pathlib.Path(args[1]), args[2])
        return
    gen = pathlib.Path(args.pop(0) if args and "/" in args[0] else "build/bin/generator").resolve()
    names = args or ["plain", "plain1m", "loop", "nested", "include"]
    env = dict(os.environ)
    for k in ("VANTOR_KEYS", "VANTOR_SCREEN_LOG", "VANTOR_SCREEN_LOG_ATTRS"):
        env.pop(k, None)
    env["VANTOR_CONSOLE"] = "headless"
    print(f"{'workload':10} {'median s':>9} {'min s':>7} {'peak MiB':>9}  exit  output")
    with tempfile.TemporaryDirectory(prefix="vantor-bench-") as tmp:
        for name in names:
            root = pathlib.Path(tmp) / name
            subprocess.run([sys.executable, __file__, "--setup", str(root), name], check=True)
            walls, peak, code = [], 0.0, None
            for _ in range(RUNS):
                (root / "out" / "OUT.TXT").unlink(missing_ok=True)
                w, mem, code = timed([str(gen), "/bin/sh", str(root / "work")], env, str(root))
                walls.append(w)
                peak = max(peak, mem)
            out = root / "out" / "OUT.TXT"
            size = out.stat().st_size if out.exists() else 0
            print(f"{name:10} {statistics.median(walls):9.3f} {min(walls):7.3f} {peak:9.1f}  {code:4}  {size} bytes")
            if name == "plain1m":
                cats = []
                for _ in range(RUNS):
                    with open(root / "cat.out", "wb") as sink:
                        cats.append(timed(["cat", str(root / "tpl" / "MAIN.TPL")], env, str(root), stdout=sink)[0])
                c = statistics.median(cats)
                print(f"{'  cat':10} {c:9.3f}   ratio generator/cat {statistics.median(walls) / c:.1f}")


if __name__ == "__main__":
    main()
