"""Paths shared by the tool tests: the source tree and the tools in it."""
import importlib.util
import os
import pathlib

SOURCE = pathlib.Path(os.environ.get("VANTOR_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
PROJECT = SOURCE / "examples" / "project"
SCREENS = ("CUSTOMER", "ORDERS", "ORDLINE")


def load_mkscr():
    spec = importlib.util.spec_from_file_location("mkscr", SOURCE / "tools" / "mkscr.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
