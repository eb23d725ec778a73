"""What the README and docs/ say in figures, against the built tree: the exit
codes as vgapc gives them, and the web page's sizes as the build made them
(where the web page is built)."""

import os
import re
import subprocess
import unittest

import vgapc_harness as h

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SAMPLE = os.path.join(ROOT, "samples", "logo.tga")


def read(name):
    with open(os.path.join(ROOT, name), encoding="utf-8") as f:
        return " ".join(f.read().split())  # lines joined


def site_dir():
    return os.path.join(os.path.dirname(h.VGAPC), "web", "site")


class ExitCodes(unittest.TestCase):
    def test_the_codes_the_docs_give_are_the_codes_vgapc_ends_with(self):
        d = h.scratch_dir(self)
        runs = {
            "bad command line": h.run("--bogus", "colchart"),
            "report of colchart": h.run("--report", os.path.join(d, "s.png"),
                                        "colchart"),
            "output not written": h.run(
                "--png", os.path.join(d, "no", "dir", "x.png"), "colchart"),
            "time limit": h.run("--time-limit", "1", "hueblend", SAMPLE),
            "no key": h.run("--keys", "", "colchart"),
        }
        code = {k: r.returncode for k, r in runs.items()}
        said = read("docs/vgapc.md")
        table = [
            (r"(\d+) for a bad command line", said, "bad command line"),
            (r"(\d+) when an output file could not be written", said,
             "output not written"),
            (r"(\d+) when the time limit is reached", said, "time limit"),
            (r"(\d+) when the program waits for a key and none", said,
             "no key"),
            (r"a bad command line \(exit status (\d+)\)", read("docs/report.md"),
             "report of colchart"),
        ]
        help_text = " ".join(h.run("--help").stdout.split())
        table += [
            (r"(\d+) for a bad command line", help_text, "bad command line"),
            (r"(\d+) when the time limit is reached", help_text, "time limit"),
        ]
        for pattern, text, run in table:
            with self.subTest(pattern=pattern, run=run):
                found = re.search(pattern, text)
                self.assertIsNotNone(found, pattern)
                self.assertEqual(int(found.group(1)), code[run],
                                 runs[run].stderr)


class WebSizes(unittest.TestCase):
    """Sizes are said within a tenth."""

    def setUp(self):
        if not os.path.isdir(site_dir()):
            self.skipTest("the web page is not built")

    def near(self, said_kb, actual_bytes):
        self.assertLess(abs(said_kb * 1000 - actual_bytes),
                        actual_bytes / 10,
                        "said %d KB, the build has %d bytes"
                        % (said_kb, actual_bytes))

    def test_the_site_and_its_wasm_are_as_large_as_said(self):
        site = site_dir()
        files = [os.path.join(site, n) for n in os.listdir(site)]
        sizes = {os.path.basename(f): os.path.getsize(f)
                 for f in files if os.path.isfile(f)}
        # The README gives the site without the sample, and the sample apart.
        readme = read("README.md")
        found = re.search(r"\(`build-web/site/`, ([0-9.]+) (KB|MB)", readme)
        self.assertIsNotNone(found)
        said = float(found.group(1)) * (1000 if found.group(2) == "MB" else 1)
        self.near(said, sum(sizes.values()) - sizes["LOGO.TGA"])
        found = re.search(r"the sample `LOGO.TGA`, ([0-9.]+) KB", readme)
        self.assertIsNotNone(found)
        self.near(float(found.group(1)), sizes["LOGO.TGA"])
        wasm = [f for f in files if f.endswith(".wasm")]
        self.assertEqual(len(wasm), 1, files)
        found = re.search(r"keeps the wasm at (\d+) KB", read("docs/web.md"))
        self.assertIsNotNone(found)
        self.near(int(found.group(1)), os.path.getsize(wasm[0]))


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
