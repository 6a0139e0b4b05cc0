"""mkscr: the text form of a screen design and the screen file built from it."""
import io
import contextlib
import tempfile
import pathlib
import unittest

from support import load_mkscr, PROJECT, SCREENS

mkscr = load_mkscr()


def cell(data, row, col):
    at = 7 + ((row - 1) * 80 + col - 1) * 2
    return data[at], data[at + 1]


class BuildTest(unittest.TestCase):
    def test_empty_source_is_a_blank_screen_in_the_designer_layout(self):
        data = mkscr.build("")
        self.assertEqual(len(data), 31 * 128)
        self.assertEqual(data[:7], bytes([0xFD, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x0F]))
        self.assertEqual(set(data[7:7 + 3840:2]), {0x20})
        self.assertEqual(set(data[8:7 + 3840:2]), {0x07})
        self.assertEqual(set(data[7 + 3840:]), {0})

    def test_border_goes_where_the_loader_reads_it(self):
        data = mkscr.build("border 0C\n")
        self.assertEqual(data[3952], 0x0C)
        self.assertEqual(data[7 + 3840:3952] + data[3953:], bytes(len(data) - 3847 - 1))

    def test_rows_colours_and_defaults(self):
        data = mkscr.build("default 1F\ncolour r 71\ncolour # 4E\n|AB\n:r #\n|\n" + "|x\n" * 21 + "|" + "z" * 80 + "\n")
        self.assertEqual(cell(data, 1, 1), (ord("A"), 0x71))
        self.assertEqual(cell(data, 1, 2), (ord("B"), 0x1F))   # a blank code keeps the default
        self.assertEqual(cell(data, 1, 3), (0x20, 0x4E))       # colour past the text: a coloured blank
        self.assertEqual(cell(data, 1, 4), (0x20, 0x1F))
        self.assertEqual(cell(data, 2, 1), (0x20, 0x1F))
        self.assertEqual(cell(data, 3, 1), (ord("x"), 0x1F))
        self.assertEqual(cell(data, 24, 80), (ord("z"), 0x1F))

    def test_characters_map_to_code_page_437_glyphs(self):
        cases = {"╔": 0xC9, "═": 0xCD, "║": 0xBA, "░": 0xB0, "é": 0x82, "►": 0x10, "☺": 0x01,
                 "▼": 0x1F, "⌂": 0x7F, "\u00a0": 0xFF, "~": 0x7E}
        for ch, code in cases.items():
            with self.subTest(ch=ch):
                self.assertEqual(cell(mkscr.build("|" + ch + "\n"), 1, 1)[0], code)

    def test_faults_name_their_line(self):
        cases = [
            ("|" + "x" * 81, "line 1: screen row of 81"),
            ("|\n" * 25, "line 25: more than 24"),
            ("|ab\n:aq", "line 2, column 1: colour code 'a'"),
            ("colour a 7\n", "line 1: '7' is not two hex"),
            ("default zz\n", "line 1: 'zz' is not two hex"),
            (":rr\n", "line 1: colour row without"),
            ("|a\n\n:r\n", "line 3: colour row without"),
            ("|a\n:" + "x" * 81, "line 2: colour row of 81"),
            ("background 1F\n", "line 1: not understood"),
            ("|price €\n", "line 1, column 7: character '€'"),
            ("|a\tb\n", "line 1, column 2: control character"),
        ]
        for source, message in cases:
            with self.subTest(source=source[:20]):
                with self.assertRaises(mkscr.SourceError) as caught:
                    mkscr.build(source)
                self.assertIn(message, str(caught.exception))


class ShowTest(unittest.TestCase):
    def test_show_builds_back_to_the_same_bytes(self):
        source = ("default 17\nborder 04\ncolour a 70\ncolour b 1E\n|╔═ Title ═╗ ►◄ é ░▒▓\n:aaaaaaaaaaa  bb\n"
                  "|\n|   x\n:   b\n")
        data = mkscr.build(source)
        self.assertEqual(mkscr.build(mkscr.show(data)), data)

    def test_example_screens_round_trip(self):
        for name in SCREENS:
            with self.subTest(screen=name):
                data = (PROJECT / f"{name}.SCR").read_bytes()
                self.assertEqual(mkscr.build(mkscr.show(data)), data)

    def test_show_refuses_what_is_no_screen_file(self):
        for data in (b"", b"\x00" * 3968, b"<<VN01.00>>\r\n"):
            with self.subTest(data=data[:8]):
                with self.assertRaises(mkscr.SourceError):
                    mkscr.show(data)

    def test_short_file_shows_the_rows_it_has(self):
        data = mkscr.build("|abc\n|def\n")[:7 + 160]
        rows = [line for line in mkscr.show(data).splitlines() if line.startswith("|")]
        self.assertEqual(rows, ["|abc"])


class CommandTest(unittest.TestCase):
    def run_main(self, *args):
        err = io.StringIO()
        out = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(out):
            code = mkscr.main(["mkscr.py", *args])
        return code, out.getvalue(), err.getvalue()

    def test_build_then_show(self):
        with tempfile.TemporaryDirectory() as d:
            src, scr = pathlib.Path(d) / "S.txt", pathlib.Path(d) / "S.SCR"
            src.write_text("border 02\n|Hello\n", encoding="utf-8")
            self.assertEqual(self.run_main(str(src), str(scr))[0], 0)
            code, out, _ = self.run_main("--show", str(scr))
            self.assertEqual(code, 0)
            self.assertIn("border 02\n", out)
            self.assertTrue(out.endswith("|Hello\n"))

    def test_a_faulty_source_writes_nothing(self):
        with tempfile.TemporaryDirectory() as d:
            src, scr = pathlib.Path(d) / "S.txt", pathlib.Path(d) / "S.SCR"
            src.write_text("|ok\n:z\n", encoding="utf-8")
            code, _, err = self.run_main(str(src), str(scr))
            self.assertEqual(code, 1)
            self.assertIn("S.txt: line 2, column 1", err)
            self.assertFalse(scr.exists())

    def test_usage_and_missing_files(self):
        self.assertEqual(self.run_main()[0], 2)
        self.assertEqual(self.run_main("--bogus", "x")[0], 2)
        code, _, err = self.run_main("/nonexistent/S.txt", "/tmp/never.SCR")
        self.assertEqual(code, 1)
        self.assertIn("mkscr:", err)


if __name__ == "__main__":
    unittest.main()
