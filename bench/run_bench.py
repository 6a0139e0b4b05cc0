#!/usr/bin/env python3
"""The generator side by side with its peers on the four workloads (see gen_workloads.py), each
expansion checked first against the generator's output, then timed round-robin as whole processes:
the median wall time of RUNS rounds, each engine started straight from here, each round starting one
engine further on. The peak memory of each comes from its checking run, which alone goes through
/usr/bin/time (a wrapper's own start would be timed with the engine, and a child of this Python
process would count the pages it was forked with). Also: the 1,000,000-line plain copy against cat,
and the loop workload on a real terminal (tmux, display on) against the same run headless.

Usage: bench/run_bench.py [--bin BUILD/bin] [--runs N] [--results FILE] [--no-tmux] [--strict] [workload ...]
Exit status 1 when a peer's output differs from the generator's, or (--strict) when a goal is missed.
"""
import argparse
import os
import pathlib
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import gen_workloads as wl  # noqa: E402
import peers  # noqa: E402

WORKLOADS = ("plain", "loop", "nested", "include")
GOAL_SPEEDUP = 2.0   # at least this many times faster than the fastest peer
GOAL_COPY = 3.0      # 1,000,000-line copy: at most this many times cat
GOAL_DISPLAY = 1.5   # display on: at most this many times headless
GOAL_PEAK_MIB = 16.0


def normalised(data: bytes) -> bytes:
    """Line ends as LF, without the generator's closing Ctrl-Z."""
    if data.endswith(b"\x1a"):
        data = data[:-1]
    return data.replace(b"\r\n", b"\n")


def headless_env():
    env = dict(os.environ)
    for k in ("VANTOR_KEYS", "VANTOR_SCREEN_LOG", "VANTOR_SCREEN_LOG_ATTRS"):
        env.pop(k, None)
    env["VANTOR_CONSOLE"] = "headless"
    return env


class Engine:
    def __init__(self, name, argv, cwd, output, stdout=None):
        self.name, self.argv, self.cwd, self.output, self.stdout = name, argv, cwd, output, stdout
        self.walls, self.peak, self.code = [], 0.0, None

    def run(self, env, memfile, peak=False):
        # Every run writes a new file: truncating the last run's output is not timed for anyone.
        self.output.unlink(missing_ok=True)
        sink = open(self.stdout, "wb") if self.stdout else subprocess.DEVNULL
        wrapper = ["/usr/bin/time", "-f", "%M", "-o", str(memfile)] if peak else []
        try:
            start = time.perf_counter()
            p = subprocess.run(wrapper + self.argv, cwd=self.cwd, env=env, stdin=subprocess.DEVNULL, stdout=sink,
                               stderr=subprocess.DEVNULL)
            wall = time.perf_counter() - start
        finally:
            if self.stdout:
                sink.close()
        self.code = p.returncode
        self.walls.append(wall)
        if peak:
            try:
                kib = float(memfile.read_text().split()[-1])
            except (OSError, ValueError, IndexError):
                kib = 0.0
            self.peak = max(self.peak, kib / 1024.0)

    def median(self):
        return statistics.median(self.walls)


def generator_engine(binary, root):
    return Engine("generator", [str(binary), "/bin/sh", str(root / "work")], root, root / "out" / "OUT.TXT")


SLOW_S = 5.0  # an engine whose checking run took longer is timed by that run alone


def measure(engines, runs, env, tmp, peak=False):
    memfile = pathlib.Path(tmp) / "peak.txt"
    for r in range(runs):
        # Each round starts one engine further on, so that every engine follows every other one as
        # often: a short run just after a heavy one (a node or Python process of tens of MiB) starts
        # with cold caches, and a fixed order would always give that place to the same engine.
        k = r % len(engines) if engines else 0
        for e in engines[k:] + engines[:k]:
            if not e.walls or e.walls[0] < SLOW_S:
                e.run(env, memfile, peak)


def checked(gen, others, env, tmp):
    """Runs each engine once, measuring its peak memory; returns the engines whose output equals the
    generator's, and notes. The checking run is kept as a sample only for the slow engines."""
    measure([gen] + others, 1, env, tmp, peak=True)
    for e in [gen] + others:
        if e.walls[0] < SLOW_S:
            e.walls.clear()
    if gen.code not in (66, 77) or not gen.output.exists():
        raise SystemExit(f"generator failed (exit {gen.code}) in {gen.cwd}")
    ref = normalised(gen.output.read_bytes())
    good, notes = [], []
    for e in others:
        got = normalised(e.output.read_bytes()) if e.output.exists() else b""
        if e.code == 0 and got == ref:
            good.append(e)
        else:
            notes.append(f"{e.name}: output differs from the generator's (exit {e.code}, {len(got)} of "
                         f"{len(ref)} bytes); left out")
    return good, notes, len(ref)


def peer_engines(name, root):
    out = []
    for p in peers.PEERS:
        if shutil.which({"jinja2": "python3", "mustache": "node"}.get(p, p)) is None:
            continue
        prepared = peers.prepare(p, name, root)
        if prepared is not None:
            argv, stdout, output, cwd = prepared
            out.append(Engine(p, argv, cwd, output, stdout))
    return out


def fmt_s(x):
    return f"{x:.3f}" if x >= 0.01 else f"{x:.4f}"


def side_by_side(binary, names, runs, env, tmp, report, failures):
    report.append("| workload | generator s | " + " | ".join(f"{p} s" for p in peers.PEERS)
                  + " | fastest peer | speed-up | goal ≥ 2× |")
    report.append("|" + "---|" * (len(peers.PEERS) + 5))
    peaks, notes_all = [], []
    for name in names:
        root = pathlib.Path(tmp) / name
        wl.setup(root, name)
        gen = generator_engine(binary, root)
        good, notes, size = checked(gen, peer_engines(name, root), env, tmp)
        notes_all += [f"{name}, {n}" for n in notes]
        measure([gen] + good, runs, env, tmp)
        g = gen.median()
        cells, fastest = [], None
        by_name = {e.name: e for e in good}
        for p in peers.PEERS:
            e = by_name.get(p)
            if e is None:
                cells.append("—")
                continue
            once = " (1 run)" if len(e.walls) == 1 and runs > 1 else ""
            cells.append(f"{fmt_s(e.median())} ({e.median() / g:.1f}×){once}")
            # cat only copies: it is the yardstick of the copy goal, not a peer engine.
            if p != "cat" and (fastest is None or e.median() < fastest.median()):
                fastest = e
        speed = fastest.median() / g if fastest else float("nan")
        met = fastest is not None and speed >= GOAL_SPEEDUP
        if not met:
            failures.append(f"{name}: {speed:.2f}× the fastest peer")
        report.append(f"| {name} | {fmt_s(g)} | " + " | ".join(cells)
                      + f" | {fastest.name if fastest else '—'} | {speed:.2f}× | {'yes' if met else 'NO'} |")
        peaks.append((name, size, gen, good))
        print(report[-1], flush=True)
    report.append("")
    report.append("Ratios in brackets: the peer's median over the generator's (above 1: the generator is faster).")
    report.append("")
    report.append("Peak memory (MiB, maximum resident set of the checking run):")
    report.append("")
    report.append("| workload | output bytes | generator | " + " | ".join(peers.PEERS) + " |")
    report.append("|" + "---|" * (len(peers.PEERS) + 3))
    for name, size, gen, good in peaks:
        by_name = {e.name: e for e in good}
        if gen.peak >= GOAL_PEAK_MIB:
            failures.append(f"{name}: generator peak {gen.peak:.1f} MiB")
        report.append(f"| {name} | {size} | {gen.peak:.1f} | "
                      + " | ".join(f"{by_name[p].peak:.1f}" if p in by_name else "—" for p in peers.PEERS) + " |")
    if notes_all:
        report.append("")
        report += [f"- {n}" for n in notes_all]


def copy_against_cat(binary, runs, env, tmp, report, failures):
    root = pathlib.Path(tmp) / "plain1m"
    wl.setup(root, "plain1m")
    gen = generator_engine(binary, root)
    prepared = peers.prepare("cat", "plain1m", root)
    argv, stdout, output, cwd = prepared
    cat = Engine("cat", argv, cwd, output, stdout)
    good, notes, size = checked(gen, [cat], env, tmp)
    if not good:
        failures.append("plain1m: output differs from cat's")
        report += [f"- {n}" for n in notes]
        return
    measure([gen, cat], runs, env, tmp)
    ratio = gen.median() / cat.median()
    met = ratio <= GOAL_COPY
    if not met:
        failures.append(f"plain1m: {ratio:.2f}× cat")
    if gen.peak >= GOAL_PEAK_MIB:
        failures.append(f"plain1m: generator peak {gen.peak:.1f} MiB")
    report.append("| 1,000,000-line copy | generator s | cat s | generator / cat | goal ≤ 3× | generator peak MiB |")
    report.append("|---|---|---|---|---|---|")
    report.append(f"| {size} bytes | {fmt_s(gen.median())} | {fmt_s(cat.median())} | {ratio:.2f}× | "
                  f"{'yes' if met else 'NO'} | {gen.peak:.1f} |")
    print(report[-1], flush=True)


def tmux_run(tmux, binary, root, expected, timeout=120.0):
    """One loop run on a real terminal: the time from the generator's start to its output file being
    complete (it then waits for a key on its closing message, which is sent once the file is done)."""
    out = root / "out" / "OUT.TXT"
    stamp, status = root / "start.txt", root / "status.txt"
    for f in (out, stamp, status):
        f.unlink(missing_ok=True)
    script = (f"cd '{root}' && date +%s.%N > '{stamp}' && exec '{binary}' /bin/sh '{root / 'work'}'; ")
    env_clear = "env -u VANTOR_CONSOLE -u VANTOR_KEYS -u VANTOR_SCREEN_LOG"
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
                           f"{env_clear} sh -c \"{script}\"; echo $? > '{status}'; sleep 1"], check=True)
    deadline = time.time() + timeout
    done = None
    while time.time() < deadline:
        try:
            if out.stat().st_size == expected:
                done = time.time()
                break
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
    # Past the closing message: any key ends the run.
    for _ in range(200):
        if status.exists():
            break
        subprocess.run(tmux + ["send-keys", "-t", "bench", "Enter"], stderr=subprocess.DEVNULL)
        time.sleep(0.05)
    subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
    if done is None or not stamp.exists():
        return None
    return done - float(stamp.read_text())


def display_against_headless(binary, runs, env, tmp, report, failures):
    tmux_bin = shutil.which("tmux")
    if tmux_bin is None:
        report.append("tmux is not installed: the display-on run was not measured.")
        failures.append("display: not measured")
        return
    root = pathlib.Path(tmp) / "loop-tmux"
    wl.setup(root, "loop")
    gen = generator_engine(binary, root)
    measure([gen], 1, env, tmp)
    expected = gen.output.stat().st_size
    ref = gen.output.read_bytes()
    gen.walls.clear()
    tmux = [tmux_bin, "-f", "/dev/null", "-L", f"vantor-bench-{os.getpid()}"]
    shown = []
    for _ in range(runs):
        measure([gen], 1, env, tmp)
        t = tmux_run(tmux, binary, root, expected)
        if t is None or gen.output.read_bytes() != ref:
            failures.append("display: the run on the terminal did not finish or wrote other output")
            report.append("The run on the terminal did not finish or wrote other output.")
            return
        shown.append(t)
    ratio = statistics.median(shown) / gen.median()
    met = ratio <= GOAL_DISPLAY
    if not met:
        failures.append(f"display: {ratio:.2f}× headless")
    report.append("| loop workload | headless s | display on (tmux 80×25) s | ratio | goal ≤ 1.5× |")
    report.append("|---|---|---|---|---|")
    report.append(f"| {expected} bytes | {fmt_s(gen.median())} | {fmt_s(statistics.median(shown))} | "
                  f"{ratio:.2f}× | {'yes' if met else 'NO'} |")
    print(report[-1], flush=True)


def first_line(argv):
    try:
        p = subprocess.run(argv, capture_output=True, text=True, timeout=30)
        return ((p.stdout or p.stderr).strip().splitlines() or ["?"])[0]
    except (OSError, subprocess.TimeoutExpired):
        return "not installed"


def machine():
    cpu = "?"
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    mem = "?"
    for line in pathlib.Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal"):
            mem = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    load = " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])
    jinja = first_line(["python3", "-c", "import jinja2; print(jinja2.__version__)"])
    mustache = first_line(["node", "-e", "let m; try { m = require('mustache') } catch (e) "
                           "{ m = require('/usr/share/nodejs/mustache') } console.log(m.version)"])
    return [f"- nproc {os.cpu_count()}, CPU {cpu}, memory {mem}, {platform.system()} {platform.release()}, "
            f"load average at start {load}",
            f"- peers: {first_line(['m4', '--version'])}; Jinja2 {jinja} ({first_line(['python3', '--version'])}); "
            f"{first_line(['autogen', '--version'])}; Mustache.js {mustache} (node {first_line(['node', '--version'])}); "
            f"{first_line(['cat', '--version'])}; {first_line(['tmux', '-V'])}"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=str(pathlib.Path(__file__).resolve().parent.parent / "build-bench" / "bin"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--results", default=None, help="also write the report (Markdown) to this file")
    ap.add_argument("--no-tmux", action="store_true")
    ap.add_argument("--strict", action="store_true", help="exit 1 when a goal is missed")
    ap.add_argument("workloads", nargs="*", default=list(WORKLOADS))
    a = ap.parse_args()
    binary = (pathlib.Path(a.bin) / "generator").resolve()
    if not binary.exists():
        raise SystemExit(f"no generator at {binary}")
    env = headless_env()
    report = [f"Run of {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, median of {a.runs} runs each, "
              "round-robin, headless batch runs timed as whole processes.", ""] + machine() + [""]
    failures = []
    print("\n".join(report), flush=True)
    with tempfile.TemporaryDirectory(prefix="vantor-bench-") as tmp:
        side_by_side(binary, a.workloads, a.runs, env, tmp, report, failures)
        report.append("")
        copy_against_cat(binary, a.runs, env, tmp, report, failures)
        report.append("")
        if not a.no_tmux:
            display_against_headless(binary, a.runs, env, tmp, report, failures)
            report.append("")
    report.append("Goals missed: " + ("; ".join(failures) if failures else "none"))
    print("\n".join(report[-1:]))
    text = "\n".join(report) + "\n"
    if a.results:
        pathlib.Path(a.results).write_text(text)
    print("\n" + text)
    differs = any("differs" in line for line in report)
    return 1 if differs or (a.strict and failures) else 0


if __name__ == "__main__":
    sys.exit(main())
