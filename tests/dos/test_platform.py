"""The DOS platform layer in DOSBox: SMOKE.COM checks start-up, far memory,
the software interrupt call and interrupt handlers from inside, and writes
its findings to standard output."""

import os
import unittest

import dosbox

DOS_DIR, _ = None, None


def com(name):
    return os.path.join(DOS_DIR, name)


class Smoke(unittest.TestCase):
    def test_all_checks_pass(self):
        r = dosbox.run(["SMOKE.COM  Hello,  World> OUT.TXT"],
                       [com("SMOKE.COM")], timeout=30)
        self.addCleanup(r.cleanup)
        out = r.text("OUT.TXT") or ""
        self.assertFalse(r.timed_out, r.describe())
        self.assertEqual(r.codes, [42], out + r.describe())
        lines = out.split("\r\n")
        self.assertEqual(lines[0], "platform smoke test")
        self.assertIn("tail [  Hello,  World]", lines)
        self.assertEqual([l for l in lines if l.startswith("FAIL")], [])
        self.assertGreaterEqual(
            len([l for l in lines if l.startswith("ok ")]), 19)
        self.assertEqual(lines[-2:], ["all checks passed", ""])

    def test_exit_codes_read_back_exactly(self):
        codes = [0, 1, 2, 100, 201, 254, 255]
        r = dosbox.run([f"SMOKE.COM /x {c}" for c in codes],
                       [com("SMOKE.COM")], timeout=30)
        self.addCleanup(r.cleanup)
        self.assertTrue(r.finished, r.describe())
        self.assertEqual(r.codes, codes)


if __name__ == "__main__":
    DOS_DIR, _ = dosbox.take_dos_dir_from_argv()
    unittest.main()
