#!/usr/bin/env python3
"""Golden end-to-end cases: runs the real programs headless and compares what they leave.

Usage: run_golden.py --bin BINDIR [--cases DIR ...] [PREFIX ...]

A case is a directory:
  files/        copied to the case root (VNTRC.GIF and text files *.tpl *.atr *.lst *.txt *.opt get
                @ROOT@ / @UROOT@ substituted); executable bits are kept
  env           KEY=VALUE lines added to the environment (placeholders substituted)
  keys          key script (VANTOR_KEYS); without it the generator runs as a batch run
  program       generator (default), selector or menu
  args          the program's arguments, split on blanks (default "/bin/sh @ROOT@/work")
  cwd           directory (relative to the root) to run in (default the root)
  exit          expected exit code
  expect/       files expected under the root, byte for byte (placeholders substituted)
  expect-text/  the same, compared up to the first Ctrl-Z on both sides
  absent        paths that must not exist afterwards
  screen        "FRAME ROW TEXT" lines (FRAME: exit, last or a read number); "!" negates, "~" means
                contains, ROW@COL compares from that column on
  screen-cursor "FRAME C,R [on|off]"
  screen-attrs  "FRAME ROW COL HH ..." attribute bytes
  stderr        lines that must each occur in stderr
  note          what the case checks
Prints one line per failing case and "N passed, N failed"; exit status 1 when any failed.
"""
import zlib
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SUBST_SUFFIX = (".gif", ".tpl", ".atr", ".lst", ".txt", ".opt")


def subst(data: bytes, root: str) -> bytes:
    return data.replace(b"@UROOT@", root.upper().encode()).replace(b"@ROOT@", root.encode())


def parse_frames(log: str):
    frames, cur, in_attrs = [], None, False
    for line in log.split("\n"):
        if line.startswith("=== "):
            cur = {"head": line, "rows": [], "attrs": []}
            frames.append(cur)
            in_attrs = False
        elif cur is None:
            continue
        elif line.startswith("--- attrs"):
            in_attrs = True
        elif in_attrs:
            if len(cur["attrs"]) < 25:
                cur["attrs"].append(line)
        elif len(cur["rows"]) < 25:
            cur["rows"].append(line)
    return frames


def find_frame(frames, which):
    if which == "last":
        return frames[-1] if frames else None
    if which == "exit":
        return next((f for f in frames if f["head"].startswith("=== exit")), None)
    return next((f for f in frames if f["head"].startswith(f"=== read {which} ") or f["head"] == f"=== read {which}"), None)


def prepare(case: pathlib.Path, root: pathlib.Path):
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    (root / "work").mkdir()
    src = case / "files"
    if not src.exists():
        return
    for p in sorted(src.rglob("*")):
        dst = root / p.relative_to(src)
        if p.is_dir():
            dst.mkdir(parents=True, exist_ok=True)
            continue
        dst.parent.mkdir(parents=True, exist_ok=True)
        data = p.read_bytes()
        if p.name.lower().endswith(SUBST_SUFFIX) or p.name == "VNTRC.GIF":
            data = subst(data, str(root))
        dst.write_bytes(data)
        if os.access(p, os.X_OK):
            dst.chmod(0o755)


def compare_files(case, root, rs, fails):
    for expname, textual in (("expect", False), ("expect-text", True)):
        exp = case / expname
        if not exp.exists():
            continue
        for p in sorted(exp.rglob("*")):
            if p.is_dir():
                continue
            rel = p.relative_to(exp)
            got = root / rel
            want = subst(p.read_bytes(), rs)
            if not got.exists():
                cands = [q for q in got.parent.glob("*") if q.name.lower() == got.name.lower()] if got.parent.exists() else []
                if not cands:
                    fails.append(f"missing {rel}")
                    continue
                got = cands[0]
            have = got.read_bytes()
            if textual:
                want, have = want.split(b"\x1a", 1)[0], have.split(b"\x1a", 1)[0]
            if have != want:
                fails.append(f"differs {rel}: got {have[:400]!r} want {want[:400]!r}")


def check_screen(case, rs, frames, fails):
    f = case / "screen"
    if not f.exists():
        return
    for line in subst(f.read_bytes(), rs).decode().splitlines():
        if not line.strip():
            continue
        neg = contains = False
        while line[:1] in ("!", "~"):
            neg |= line[0] == "!"
            contains |= line[0] == "~"
            line = line[1:]
        parts = line.split(" ", 2)
        which, rowspec, text = parts[0], parts[1], parts[2] if len(parts) > 2 else ""
        col = None
        if "@" in rowspec:
            rowspec, c = rowspec.split("@", 1)
            col = int(c)
        row = int(rowspec)
        frame = find_frame(frames, which)
        if frame is None:
            if not neg:
                fails.append(f"no frame {which}")
            continue
        got = frame["rows"][row - 1] if row - 1 < len(frame["rows"]) else ""
        if col is not None:
            seg = got[col - 1:]
            same = seg.startswith(text) or seg.rstrip() == text.rstrip()
        elif contains:
            same = text in got
        else:
            same = got.rstrip() == text.rstrip()
        if same == neg:
            fails.append(f"screen {which} row {row}: got {got!r} " + ("must differ" if neg else f"want {text!r}"))


def check_cursor(case, frames, fails):
    f = case / "screen-cursor"
    if not f.exists():
        return
    for line in f.read_text().splitlines():
        parts = line.split()
        if not parts:
            continue
        frame = find_frame(frames, parts[0])
        if frame is None:
            fails.append(f"no frame {parts[0]}")
            continue
        head = frame["head"].split()
        try:
            i = head.index("cursor")
            pos, vis = head[i + 1], head[i + 2] if len(head) > i + 2 else ""
        except (ValueError, IndexError):
            fails.append(f"frame {parts[0]}: no cursor in {frame['head']!r}")
            continue
        if pos != parts[1] or (len(parts) > 2 and vis != parts[2]):
            fails.append(f"cursor {parts[0]}: got {pos} {vis} want {' '.join(parts[1:])}")


def check_attrs(case, frames, fails):
    f = case / "screen-attrs"
    if not f.exists():
        return
    for line in f.read_text().splitlines():
        parts = line.split()
        if not parts:
            continue
        which, row, col, want = parts[0], int(parts[1]), int(parts[2]), [x.upper() for x in parts[3:]]
        frame = find_frame(frames, which)
        if frame is None or len(frame["attrs"]) < row:
            fails.append(f"no attrs for frame {which}")
            continue
        hexrow = frame["attrs"][row - 1].upper()
        got = [hexrow[2 * (col - 1 + i): 2 * (col + i)] for i in range(len(want))]
        if got != want:
            fails.append(f"attrs {which} row {row} col {col}: got {got} want {want}")


def run_case(case: pathlib.Path, bindir: pathlib.Path, tmp: pathlib.Path):
    # Short roots: some screens show the root in a title that must fit in its box.
    root = tmp / ("%08x" % zlib.crc32(str(case).encode()))
    prepare(case, root)
    rs = str(root)
    env = dict(os.environ)
    for k in ("VANTOR_KEYS", "VANTOR_SCREEN_LOG", "VANTOR_SCREEN_LOG_ATTRS", "VANTOR_NOW"):
        env.pop(k, None)
    env["VANTOR_CONSOLE"] = "headless"
    log = root / "screen.log"
    env["VANTOR_SCREEN_LOG"] = str(log)
    env["VANTOR_SCREEN_LOG_ATTRS"] = "1"
    if (case / "env").exists():
        for line in subst((case / "env").read_bytes(), rs).decode().splitlines():
            if "=" in line:
                k, v = line.split("=", 1)
                env[k.strip()] = v
    if (case / "keys").exists():
        kf = root / "keys.txt"
        kf.write_bytes(subst((case / "keys").read_bytes(), rs))
        env["VANTOR_KEYS"] = str(kf)
    args = ["/bin/sh", rs + "/work"]
    if (case / "args").exists():
        args = subst((case / "args").read_bytes(), rs).decode().split()
    prog = "generator"
    if (case / "program").exists():
        prog = (case / "program").read_text().strip()
    cwd = rs
    if (case / "cwd").exists():
        cwd = str(root / (case / "cwd").read_text().strip())
        os.makedirs(cwd, exist_ok=True)
    try:
        proc = subprocess.run([str(bindir / prog)] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired:
        return ["timeout"]
    except FileNotFoundError:
        return [f"no program {bindir / prog}"]
    fails = []
    if (case / "exit").exists():
        want = int((case / "exit").read_text().strip())
        if proc.returncode != want:
            fails.append(f"exit {proc.returncode}, want {want}; stderr {proc.stderr[-300:]!r}")
    compare_files(case, root, rs, fails)
    if (case / "absent").exists():
        for rel in (case / "absent").read_text().split():
            if (root / rel).exists():
                fails.append(f"exists {rel}")
    frames = parse_frames(log.read_text(errors="replace")) if log.exists() else []
    check_screen(case, rs, frames, fails)
    check_cursor(case, frames, fails)
    check_attrs(case, frames, fails)
    if (case / "stderr").exists():
        err = proc.stderr.decode(errors="replace")
        for line in (case / "stderr").read_text().splitlines():
            if line.strip() and line not in err:
                fails.append(f"stderr lacks {line!r}")
    return fails


def main():
    here = pathlib.Path(__file__).resolve().parent
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--cases", action="append", default=[])
    ap.add_argument("--keep", action="store_true", help="keep the case roots for a look")
    ap.add_argument("prefix", nargs="*")
    a = ap.parse_args()
    bindir = pathlib.Path(a.bin).resolve()
    roots = [pathlib.Path(c) for c in a.cases] or [here / "cases"]
    cases = []
    for r in roots:
        if r.is_dir():
            cases += sorted(c for c in r.iterdir() if c.is_dir() and (not a.prefix or any(c.name.startswith(p) for p in a.prefix)))
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="vg", dir="/tmp"))
    passed = failed = 0
    for c in cases:
        fails = run_case(c, bindir, tmp)
        if fails:
            failed += 1
            print(f"FAIL {c.name}: " + "; ".join(fails)[:900])
        else:
            passed += 1
    if a.keep:
        print(f"case roots kept in {tmp}")
    else:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
