#!/usr/bin/env python3
"""The include-cycle check on small trees written for each case: the cycles it must find,
with the includes it names, and the layouts it must let pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "include_cycles.py")


def check(files):
    """Writes the files (path under src/ -> includes) and runs the check over src/platform."""
    with tempfile.TemporaryDirectory() as root:
        for path, includes in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write("".join(f'#include "{name}"\n' for name in includes))
        done = subprocess.run([sys.executable, CHECKER, os.path.join(root, "src", "platform")],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


class IncludeCycles(unittest.TestCase):
    def test_cycles_are_found_with_an_include_for_each_step(self):
        cases = [
            ("two siblings", {
                "platform/a/x.h": ["platform/b/y.h"],
                "platform/b/y.cpp": ["platform/a/x.h"],
                "platform/b/y.h": [],
            }, "include cycle: platform/a -> platform/b -> platform/a",
             ["platform/a/x.h includes platform/b/y.h", "platform/b/y.cpp includes platform/a/x.h"]),
            ("three siblings, through files deep inside them", {
                "platform/a/deep/x.h": ["platform/b/y.h"],
                "platform/b/y.h": ["platform/c/more/z.h"],
                "platform/c/more/z.h": ["platform/a/deep/x.h"],
            }, "include cycle: platform/a -> platform/b -> platform/c -> platform/a", []),
            ("subfolders of one folder", {
                "platform/cd/one/x.h": ["platform/cd/two/y.h"],
                "platform/cd/two/y.h": ["platform/cd/one/x.h"],
            }, "include cycle: platform/cd/one -> platform/cd/two -> platform/cd/one", []),
        ]
        for name, files, cycle, steps in cases:
            with self.subTest(name):
                status, out = check(files)
                self.assertEqual(status, 1, out)
                self.assertIn(cycle, out)
                for step in steps:
                    self.assertIn(step, out)

    def test_layouts_without_a_cycle_pass(self):
        cases = [
            ("one way only", {
                "platform/a/x.h": ["platform/b/y.h"],
                "platform/b/y.h": ["platform/c/z.h"],
                "platform/c/z.h": [],
            }),
            # A folder's own files are its table and its seams: they use its subfolders,
            # and the subfolders use them.
            ("a folder's own files and its subfolders", {
                "platform/cd/table.cpp": ["platform/cd/one/x.h", "platform/cd/two/y.h"],
                "platform/cd/seam.h": [],
                "platform/cd/one/x.h": ["platform/cd/seam.h"],
                "platform/cd/two/y.h": ["platform/cd/seam.h", "platform/cd/one/x.h"],
            }),
            ("includes of files that are not there, and system headers", {
                "platform/a/x.h": ["platform/b/gone.h", "vector"],
                "platform/b/y.h": ["platform/a/x.h"],
            }),
        ]
        for name, files in cases:
            with self.subTest(name):
                status, out = check(files)
                self.assertEqual(status, 0, out)
                self.assertNotIn("include cycle", out)


if __name__ == "__main__":
    unittest.main()
