"""The example project: its screens agree with each other and keep the formats the programs read."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from support import load_mkscr, PROJECT, SCREENS, SOURCE

BIN = pathlib.Path(os.environ.get("VANTOR_BIN", SOURCE / "build" / "bin"))
GOLDEN = SOURCE / "tests" / "golden" / "cases" / "x-example-batch" / "expect" / "OUT"

mkscr = load_mkscr()


def read_atr(name):
    """Screen values and fields of an attribute file, read the way the generator reads it."""
    lines = (PROJECT / f"{name}.ATR").read_bytes().split(b"\x1a")[0].decode("cp437").split("\r\n")
    it = iter(lines)
    tag = next(it)
    values = [int(next(it)) for _ in range(8)]
    declared = int(next(it))
    fields = []
    marker = next(line for line in it if line in ("<<FIELD>>", "<<END>>"))
    while marker == "<<FIELD>>":
        f = {}
        for key in ("row", "col", "length"):
            f[key] = int(next(it))
        f["name"], f["display"], f["type"] = next(it)[:16], next(it)[:1], next(it)[:1]
        f["decimals"] = int(next(it))
        f["picture"], f["initial"], f["colour"] = next(it)[:80], next(it)[:80], int(next(it))
        f["required"], f["help"], f["dbf"], f["function"] = next(it)[:1], next(it), next(it), next(it)
        f["kind"] = int(next(it))
        f["check"] = [next(it) for _ in range({2: 2, 3: 1, 4: 1}.get(f["kind"], 0))]
        f["formula"], f["user"] = next(it), [next(it) for _ in range(3)]
        fields.append(f)
        marker = next((line for line in it if line in ("<<FIELD>>", "<<END>>")), "<<END>>")
    return tag, values, declared, fields


def read_list_file(name):
    lines = (PROJECT / f"{name}.lst").read_bytes().decode("cp437").split("\r\n")
    assert lines[-1] == ""
    return lines[0], dict(zip(lines[1:-1:2], lines[2:-1:2]))


class ScreensTest(unittest.TestCase):
    def test_attribute_files_are_whole(self):
        for name in SCREENS:
            with self.subTest(screen=name):
                tag, values, declared, fields = read_atr(name)
                self.assertEqual(tag, "<<VN01.00>>")
                self.assertEqual(declared, len(fields))
                for f in fields:
                    self.assertIn(f["type"], "SMGILBRD")
                    self.assertIn(f["kind"], (1, 2, 3, 4))
                    self.assertLessEqual(len(f["name"]), 16)
                    self.assertLessEqual(len(f["picture"]), f["length"])
                    self.assertTrue(1 <= f["row"] <= 24 and f["col"] + f["length"] - 1 <= 80, f["name"])

    def test_screen_files_show_every_field_where_its_attributes_put_it(self):
        for name in SCREENS:
            data = (PROJECT / f"{name}.SCR").read_bytes()
            self.assertEqual(data[3952], read_atr(name)[1][2], f"{name}: border in the screen file")
            for f in read_atr(name)[3]:
                with self.subTest(screen=name, field=f["name"]):
                    at = 7 + ((f["row"] - 1) * 80 + f["col"] - 1) * 2
                    cells = data[at:at + 2 * f["length"]]
                    self.assertEqual(bytes(cells[0::2]).decode("cp437"), f["picture"].ljust(f["length"]))
                    self.assertEqual(set(cells[1::2]), {f["colour"]})

    def test_screen_files_are_built_from_their_sources(self):
        for name in SCREENS:
            with self.subTest(screen=name):
                source = (PROJECT / "src" / f"{name}.txt").read_text(encoding="utf-8")
                self.assertEqual((PROJECT / f"{name}.SCR").read_bytes(), mkscr.build(source),
                                 f"rebuild: python3 tools/mkscr.py examples/project/src/{name}.txt "
                                 f"examples/project/{name}.SCR")

    def test_lists_named_by_fields_exist_in_their_screen_list_file(self):
        for name in SCREENS:
            marker, lists = read_list_file(name)
            self.assertEqual(marker, "VNTRC.LST")
            for list_name, items in lists.items():
                self.assertLessEqual(len(list_name), 8)
                self.assertGreater(len(items), 1, list_name)
            for f in read_atr(name)[3]:
                if f["kind"] == 3:
                    with self.subTest(screen=name, field=f["name"]):
                        self.assertIn(f["check"][0], lists)

    def test_the_project_shows_every_type_and_check(self):
        fields = [f for name in SCREENS for f in read_atr(name)[3]]
        self.assertEqual({f["type"] for f in fields}, set("SMGILBRD"))
        self.assertEqual({f["kind"] for f in fields}, {1, 2, 3, 4})
        self.assertTrue(any("(" in f["name"] or "[" in f["name"] for f in fields), "an array")
        files = {f["check"][0] for f in fields if f["kind"] == 4}
        self.assertLessEqual(files, set(SCREENS), "file checks name screens of the project")


class TextFilesTest(unittest.TestCase):
    def text_files(self):
        return sorted(p for p in PROJECT.iterdir()
                      if p.is_file() and p.suffix.upper() in (".TPL", ".INC", ".ATR", ".LST"))

    def test_dos_text_lines(self):
        # A template read with bare LF line ends would be one long line to the generator.
        for p in self.text_files():
            with self.subTest(file=p.name):
                data = p.read_bytes()
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
                self.assertNotIn(b"\xff", data)    # the template reader's end mark
                self.assertTrue(all(len(line) <= 255 for line in data.split(b"\r\n")))

    def test_templates_carry_the_header_the_pick_list_shows(self):
        templates = sorted(PROJECT.glob("*.TPL"))
        self.assertEqual(len(templates), 4)
        for p in templates:
            with self.subTest(template=p.name):
                first, second, third = p.read_bytes().decode("cp437").split("\r\n")[:3]
                self.assertRegex(first, r"^<<LANGUAGE [^>]{1,65}>>$")
                self.assertRegex(second, r"^<<DESCRIPTION [^>]{1,65}>>$")
                self.assertEqual(third, "<<BEGIN>>")

    def test_includes_named_by_templates_exist(self):
        for p in self.text_files():
            for line in p.read_bytes().decode("cp437").split("\r\n"):
                if line.startswith("<<INCLUDE "):
                    with self.subTest(file=p.name, line=line):
                        self.assertTrue((PROJECT / line[len("<<INCLUDE "):-2]).is_file())

    def test_golden_case_runs_on_every_file_of_the_project(self):
        linked = SOURCE / "tests" / "golden" / "cases" / "x-example-batch" / "files" / "PRJ"
        files = sorted(p.name for p in PROJECT.iterdir() if p.is_file() and p.name != "README.md")
        self.assertEqual(sorted(p.name for p in linked.iterdir()), files)
        for name in files:
            self.assertEqual((linked / name).read_bytes(), (PROJECT / name).read_bytes(), name)


@unittest.skipUnless((BIN / "generator").exists(), "no generator built in " + str(BIN))
class SingleTemplatesTest(unittest.TestCase):
    """Each template alone writes what ALL.TPL writes for its part."""

    def generate(self, template, output):
        root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        (root / "work").mkdir()
        (root / "out").mkdir()
        # A short copy: the interface file holds directories of at most 80 characters.
        shutil.copytree(PROJECT, root / "prj")
        slots = ["CUSTOMER", "ORDERS", "ORDLINE"] + [""] * 33
        lines = ["VNTRC.GIF", str(root / "out"), output, str(root / "prj"), template, str(root / "prj")] + slots
        (root / "work" / "VNTRC.GIF").write_bytes(("\r\n".join(lines) + "\r\n").encode())
        env = {k: v for k, v in os.environ.items() if not k.startswith("VANTOR_")}
        env.update(VANTOR_CONSOLE="headless", VANTOR_NOW="2026-01-05 10:30:00")
        run = subprocess.run([str(BIN / "generator"), "/bin/sh", str(root / "work")], env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 77, run.stderr[-300:])
        return {p.name: p.read_bytes() for p in (root / "out").iterdir()}

    def test_each_template_writes_its_part(self):
        cases = [("CPROG.TPL", "ENTRY.C", ["ENTRY.C", "ENTRY.H"]),
                 ("SCHEMA.TPL", "SCHEMA.SQL", ["SCHEMA.SQL"]),
                 ("DICT.TPL", "DICT.TXT", ["DICT.TXT"])]
        for template, output, files in cases:
            with self.subTest(template=template):
                got = self.generate(template, output)
                self.assertEqual(sorted(got), files)
                for name in files:
                    want = (GOLDEN / name).read_bytes().replace(b"from ALL.TPL", b"from " + template.encode())
                    self.assertEqual(got[name], want, name)


if __name__ == "__main__":
    unittest.main()
