#!/usr/bin/env python3
"""The training run of a profile-guided build: the instrumented programs in BINDIR run the golden
cases headless (every directive, macro, message and error path of the generator, and the selector's
and the menu's forms). Every program run adds its counts to the profile; whether a case passes does
not matter here. The benchmarks' workloads are not part of it: the profile is of the product at
work on its own test cases, not of what is timed.

Usage: tools/pgo_train.py BINDIR
"""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    subprocess.run([sys.executable, str(ROOT / "tests/golden/run_golden.py"), "--bin", sys.argv[1],
                    "--cases", str(ROOT / "tests/golden/cases")],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
