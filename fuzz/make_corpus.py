#!/usr/bin/env python3
"""Builds the fuzz seed corpora from the golden cases.

Usage: make_corpus.py --generator BIN [CASES_DIR ...]   (default tests/golden/cases)

Writes fuzz/corpus/<target>/seed-<case> files in each target's input format (parts joined by
"\\n@@@@\\n", see fuzz/fuzz_support.h). BIN is a built generator: it prepares the compiled screen
files that seed the compiled screen target. Crash inputs found by fuzzing are kept next to the
seeds under their own names (crash-...); this script never removes a file.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

SEP = b"\n@@@@\n"
HERE = pathlib.Path(__file__).resolve().parent
NAMED = ["Enter", "Esc", "Tab", "S-Tab", "BS", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
         "Ins", "Del", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "Space"]


def key_bytes(script: str) -> bytes:
    """A key script as the bytes that keyScriptOf turns back into it (<after N> at most 5)."""
    out = bytearray()
    i = 0
    while i < len(script):
        c = script[i]
        if c in "\r\n":
            i += 1
            continue
        if c == "<":
            j = script.find(">", i)
            name = script[i + 1:j]
            i = j + 1
            if name.startswith("after ") and name[6:].isdigit():
                out.append(0x1A + min(int(name[6:]), 5))
            elif name == "lt":
                out.append(ord("<"))
            elif name in NAMED:
                out.append(NAMED.index(name))
            continue
        try:
            out += c.encode("cp437")
        except UnicodeEncodeError:
            pass
        i += 1
    return bytes(out)


def find_ci(base: pathlib.Path, rel: str):
    p = base
    for part in [x for x in re.split(r"[\\/]", rel) if x]:
        if not p.is_dir():
            return None
        hit = [q for q in p.iterdir() if q.name.lower() == part.lower()]
        if not hit:
            return None
        p = hit[0]
    return p


def gif_lines(case):
    g = case / "files" / "work" / "VNTRC.GIF"
    return g.read_bytes().split(b"\r\n") if g.exists() else None


def case_dir(lines, index, files):
    if lines is None or len(lines) <= index:
        return None
    d = lines[index].decode("latin-1").replace("@ROOT@", "").replace("@UROOT@", "")
    return find_ci(files, d)


def write(target, name, parts):
    d = HERE / "corpus" / target
    d.mkdir(parents=True, exist_ok=True)
    (d / ("seed-" + name)).write_bytes(SEP.join(parts))


def generator_seed(case, lines):
    files = case / "files"
    tdir = case_dir(lines, 3, files)
    if tdir is None:
        return None
    main = find_ci(tdir, lines[4].decode("latin-1")) if len(lines) > 4 else None
    if main is None or not main.is_file():
        return None
    template = main.read_bytes()
    others = sorted(p for p in tdir.rglob("*") if p.is_file() and p != main and p.name != ".keep")
    include = b""
    if others:
        include = others[0].read_bytes()
        stem = others[0].stem.encode()
        template = re.sub(rb"(?i)(<<\s*INCLUDE\s+)[^>]*" + re.escape(stem) + rb"(\.\w+)?", rb"\1PART.TPL", template)
    sdir = case_dir(lines, 5, files)
    atr = lst = b""
    new = list(lines)
    new[1], new[3], new[4], new[5] = b"@ROOT@/out", b"@ROOT@/tpl", b"MAIN.TPL", b"@ROOT@/scr"
    if sdir is not None and len(lines) > 6 and lines[6]:
        name = lines[6].decode("latin-1")
        a, l = find_ci(sdir, name + ".ATR"), find_ci(sdir, name + ".lst")
        if a is not None:
            atr = a.read_bytes()
            new[6] = b"A"
        if l is not None:
            lst = l.read_bytes()
    return template, include, atr, lst, b"\r\n".join(new)


def compiled_seed(case, lines, seed, generator):
    """The case's screens prepared by the generator; the template's start line names module F."""
    template, _, _, _, _ = seed
    if not re.search(rb"(?i)<<\s*BEGIN\s*>>", template) or case_dir(lines, 5, case / "files") is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        shutil.copytree(case / "files", root, dirs_exist_ok=True)
        gif = root / "work" / "VNTRC.GIF"
        gif.write_bytes(gif.read_bytes().replace(b"@ROOT@", tmp.encode()).replace(b"@UROOT@", tmp.upper().encode()))
        for p in root.rglob("*"):
            if p.is_file() and p.suffix.lower() in (".tpl", ".atr", ".lst"):
                p.write_bytes(p.read_bytes().replace(b"@ROOT@", tmp.encode()))
        env = {k: v for k, v in os.environ.items() if not k.startswith("VANTOR_")}
        env["VANTOR_CONSOLE"] = "headless"
        try:
            subprocess.run([generator, "/bin/true", str(root / "work")], env=env, cwd=tmp,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=False)
        except subprocess.TimeoutExpired:
            print(f"{case.name}: the generator did not end within 30 s")
            return None
        compiled = find_ci(root / "work", "qdp$$$$$.tmp")
        if compiled is None:
            return None
        data = compiled.read_bytes()
    new = list(lines)
    new[1], new[3], new[4], new[5] = b"@ROOT@/out", b"@ROOT@/tpl", b"MAIN.TPL", b"@ROOT@/scr"
    template = re.sub(rb"(?i)<<\s*BEGIN\s*>>", b"<<BEGIN F>>", template, count=1)
    return data, template, b"\r\n".join(new)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--generator", required=True)
    ap.add_argument("cases", nargs="*", default=[str(HERE.parent / "tests" / "golden" / "cases")])
    a = ap.parse_args()
    for cases in a.cases:
        for case in sorted(pathlib.Path(cases).iterdir()):
            program = (case / "program").read_text().strip() if (case / "program").exists() else "generator"
            keys = (case / "keys").read_text(encoding="utf-8") if (case / "keys").exists() else None
            args = (case / "args").read_text().split() if (case / "args").exists() else []
            if keys is not None:
                write("fuzz_key_script", case.name, [keys.encode("utf-8")])
            if program == "generator":
                lines = gif_lines(case)
                seed = generator_seed(case, lines)
                if seed is None:
                    continue
                write("fuzz_generator_run", case.name, list(seed) + ([key_bytes(keys)] if keys else []))
                comp = compiled_seed(case, lines, seed, a.generator)
                if comp is not None:
                    write("fuzz_compiled_screen", case.name, list(comp))
            elif program == "selector" and keys is not None:
                mode = {"2": 0, "6": 1, "7": 2}.get(args[3] if len(args) > 3 else "", 6)
                work = case / "files" / "work"
                msg = (work / "qde$$$$$.tmp").read_bytes() if (work / "qde$$$$$.tmp").exists() else b""
                gif = (work / "VNTRC.GIF").read_bytes() if (work / "VNTRC.GIF").exists() else b""
                write("fuzz_selector_form", case.name, [bytes([mode]) + key_bytes(keys), msg, gif])
            elif program == "menu" and keys is not None:
                choice = int(args[2]) % 20 if len(args) > 2 and args[2].isdigit() else 1
                opt = case / "files" / "work" / "VNTRC.OPT"
                write("fuzz_menu", case.name, [bytes([choice]) + key_bytes(keys), opt.read_bytes() if opt.exists() else b""])
                # The menu's command list is edited by the field editor: its keys seed that too.
                write("fuzz_field_editor", case.name, [bytes([2, 5, 10, 60]) + b"X", b"echo one", key_bytes(keys)])
            if program == "selector" and keys is not None:
                write("fuzz_field_editor", case.name, [bytes([1, 4, 20, 40]) + b"X", b"", key_bytes(keys)])


if __name__ == "__main__":
    main()
