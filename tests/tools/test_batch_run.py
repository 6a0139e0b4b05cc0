"""examples/batch_run.sh: what `make run` does without a terminal."""
import os
import pathlib
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from support import SOURCE

SCRIPT = SOURCE / "examples" / "batch_run.sh"
BIN = pathlib.Path(os.environ.get("VANTOR_BIN", SOURCE / "build" / "bin"))

# A stand-in generator: writes one output file where the interface file says and a message file
# as the case asks, then exits with the case's code.
FAKE = r"""#!/bin/sh
out=$(sed -n 2p "$2/VNTRC.GIF" | tr -d '\r')
name=$(sed -n 3p "$2/VNTRC.GIF" | tr -d '\r')
printf 'generated\r\n\032' > "$out/$name"
printf '%s' "$MESSAGES" > "$2/qde\$\$\$\$\$.tmp"
echo "fake stderr" >&2
exit $CODE
"""

WARNING = "< Warning >    (in module X.TPL)\r\n  <<CLEAR Y>>\r\n cannot clear macro Y\r\n\r\n\x1a"
FATAL = "< Fatal error >    (in module X.TPL)\r\n  <<ENDIF>>\r\n  Too many ENDIF's\r\n"


def run_script(bindir, *extra, env=None):
    return subprocess.run(["sh", str(SCRIPT), str(bindir), *extra], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120, env=env)


class ExitStatusTest(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        gen = self.dir / "generator"
        gen.write_text(FAKE)
        gen.chmod(0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_fake(self, code, messages):
        env = dict(os.environ, CODE=str(code), MESSAGES=messages)
        return run_script(self.dir, env=env)

    def test_exit_status_follows_what_the_generator_reported(self):
        cases = [  # generator code, message file, script status, text shown
            (77, "\x1a", 0, "No messages."),
            (66, WARNING, 0, "cannot clear macro Y"),
            (66, WARNING[:-1] + FATAL, 1, "Too many ENDIF's"),
            (66, "< FATAL ERROR >    (in module X.TPL)\r\n  x\r\n  Unexpected ELSE\r\n", 1, "Unexpected ELSE"),
            (3, "", 1, "fake stderr"),
            (134, "", 1, "exit code 134"),
        ]
        for code, messages, status, shown in cases:
            with self.subTest(code=code, messages=messages[:16]):
                r = self.run_fake(code, messages)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(shown, r.stdout + r.stderr)
                self.assertIn("==== ENTRY.C (12 bytes) ====\ngenerated\n", r.stdout)

    def test_missing_generator_or_bad_arguments(self):
        (self.dir / "generator").unlink()
        for args in ((str(self.dir),), (), (str(self.dir / "nowhere"),), ("a", "b", "c")):
            with self.subTest(args=args):
                r = subprocess.run(["sh", str(SCRIPT), *args], capture_output=True, text=True, timeout=30)
                self.assertEqual(r.returncode, 1)
                self.assertIn("batch_run:", r.stderr)

    def test_kept_output_directory_shows_only_this_run(self):
        out = self.dir / "kept files"
        out.mkdir()
        (out / "OLD.TXT").write_text("from an earlier run")
        os.utime(out / "OLD.TXT", (1, 1))
        r = run_script(self.dir, str(out), env=dict(os.environ, CODE="77", MESSAGES=""))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("==== ENTRY.C", r.stdout)
        self.assertNotIn("OLD.TXT", r.stdout)
        self.assertIn(f"The output files are in {out}", r.stdout)
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["ENTRY.C", "OLD.TXT"])

    def test_temporary_files_are_removed(self):
        tmp = self.dir / "tmp"
        tmp.mkdir()
        env = dict(os.environ, CODE="77", MESSAGES="", TMPDIR=str(tmp))
        self.assertEqual(run_script(self.dir, env=env).returncode, 0)
        self.assertEqual(list(tmp.iterdir()), [])


@unittest.skipUnless((BIN / "generator").exists(), "no generator built in " + str(BIN))
class ExampleRunTest(unittest.TestCase):
    """The real generator on the example: the files it writes are usable as they stand."""

    @classmethod
    def setUpClass(cls):
        cls.out = pathlib.Path(tempfile.mkdtemp())
        cls.result = run_script(BIN, str(cls.out))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out)

    def text(self, name):
        data = (self.out / name).read_bytes()
        self.assertTrue(data.endswith(b"\r\n\x1a"), name)
        return data[:-1].decode("cp437").replace("\r\n", "\n")

    def test_run_writes_four_files_and_no_messages(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertIn("No messages.", self.result.stdout)
        self.assertEqual(sorted(p.name for p in self.out.iterdir()),
                         ["DICT.TXT", "ENTRY.C", "ENTRY.H", "SCHEMA.SQL"])
        self.assertIn("Customers", self.result.stdout)   # shown as UTF-8, not as code page 437

    def test_schema_creates_tables_that_enforce_the_checks(self):
        db = sqlite3.connect(":memory:")
        db.execute("PRAGMA foreign_keys = ON")
        db.executescript(self.text("SCHEMA.SQL"))
        db.execute("INSERT INTO CUSTOMER (CUSTNO, NAME) VALUES (7, 'Ann')")
        self.assertEqual(db.execute("SELECT COUNTRY, ACTIVE, CREDIT FROM CUSTOMER").fetchone(), ("DE", 1, 1000.0))
        db.execute("INSERT INTO ORDERS (ORDERNO, ORDDATE, CUSTNO) VALUES (1, '2026-01-05', 7)")
        db.execute("INSERT INTO ORDLINE (ORDERNO, LINENO, ITEM, PRICE) VALUES (1, 1, 'BOLT', 0.5)")
        bad = [
            "INSERT INTO CUSTOMER (CUSTNO, NAME, COUNTRY) VALUES (8, 'Bob', 'XX')",    # list
            "INSERT INTO CUSTOMER (CUSTNO, NAME) VALUES (0, 'Bob')",                   # range
            "INSERT INTO CUSTOMER (CUSTNO) VALUES (9)",                                # required
            "INSERT INTO ORDERS (ORDERNO, ORDDATE, CUSTNO) VALUES (2, '2026-01-05', 99)",  # file
            "INSERT INTO ORDLINE (ORDERNO, LINENO, ITEM, PRICE) VALUES (1, 1, 'NUT', 1)",  # key
            "INSERT INTO CUSTOMER (CUSTNO, NAME, SINCE) VALUES (10, 'Cy', '1999-12-31')",  # date range
        ]
        for statement in bad:
            with self.subTest(statement=statement):
                with self.assertRaises(sqlite3.IntegrityError):
                    db.execute(statement)

    @unittest.skipUnless(shutil.which("cc"), "no C compiler")
    def test_program_compiles_and_checks_its_input(self):
        build = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, build)
        for name in ("ENTRY.C", "ENTRY.H"):
            (build / name).write_text(self.text(name))
        cc = subprocess.run(["cc", "-x", "c", "-std=c99", "-Wall", "-Wextra", "-Werror", "-o", "entry", "ENTRY.C"],
                            cwd=build, capture_output=True, text=True, timeout=120)
        self.assertEqual(cc.returncode, 0, cc.stderr)
        answers = "\n".join(["1", "42", "", "2025-03-01", "Ann", "", "", "xx", "fr", "", "", "", "abc", "",
                             "", "2", "1", "2026-01-05", "43", "42", "", "", "", "", "", "q", ""])
        run = subprocess.run(["./entry"], cwd=build, input=answers, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertIn("COUNTRY: not one of the list", run.stdout)
        self.assertIn("CREDIT: not a number", run.stdout)
        self.assertIn("CUSTNO: no such record", run.stdout)
        self.assertEqual((build / "CUSTOMER.CSV").read_text(), "42,Y,2025-03-01,Ann,,,FR,,,,1000,\n")
        self.assertEqual((build / "ORDERS.CSV").read_text(), "1,2026-01-05,42,N,5,,,,N\n")


if __name__ == "__main__":
    unittest.main()
