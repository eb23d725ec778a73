"""tools/rooms: the tree's own folders pass, and a small tree that breaks
each rule fails with the files that break it named.

Run: python3 test_rooms.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ROOMS = os.path.join(ROOT, "tools", "rooms")


def rooms(vgapc):
    return subprocess.run([sys.executable, ROOMS, vgapc],
                          capture_output=True, text=True)


class RoomsTest(unittest.TestCase):
    def test_the_tree(self):
        r = rooms(os.path.join(ROOT, "vgapc"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("run ", r.stdout)

    def test_each_rule(self):
        # files of a small vgapc/ (path: the folders it includes from), and
        # what the complaint names
        cases = [
            ("fine", {"a/x.h": ["b/y.h"], "b/y.h": [], "b/y.cpp": ["b/y.h"]},
             None),
            ("circle", {"a/x.h": ["b/y.h"], "b/y.h": ["c/z.h"],
                        "c/z.h": ["a/x.h"]},
             "a circle: a -> b -> c -> a"),
            ("back up", {"p/p.h": ["p/image/i.h"], "p/image/i.h": ["p/p.h"]},
             "vgapc/p/image/i.h: includes vgapc/p/p.h from the folder"),
            ("missing", {"a/x.cpp": ["a/gone.h"]},
             "vgapc/a/x.cpp: includes vgapc/a/gone.h, which is not there"),
            ("no folder", {"x.cpp": []}, "vgapc/x.cpp: in no folder"),
        ]
        for name, files, complaint in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                for path, includes in files.items():
                    full = os.path.join(d, path)
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "w") as f:
                        for inc in includes:
                            f.write('#include "vgapc/%s"\n' % inc)
                r = rooms(d)
                if complaint is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn("a -> b (1)", r.stdout)
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(complaint, r.stderr)


if __name__ == "__main__":
    unittest.main()
