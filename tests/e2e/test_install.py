"""What `cmake --install` puts in place for a person: the manual page (with
every option of --help, and the links' pages leading to it) and bash
completion of options, program names and picture files; -V as --version."""

import os
import re
import shutil
import subprocess
import unittest

import vgapc_harness as h

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = os.path.join(os.path.dirname(h.VGAPC), "test-install")
        shutil.rmtree(cls.prefix, ignore_errors=True)
        subprocess.run(["cmake", "--install", os.path.dirname(h.VGAPC),
                        "--prefix", cls.prefix], check=True,
                       capture_output=True, timeout=120)

    def test_version_short_and_long(self):
        self.assertEqual(h.run("-V").stdout, h.run("--version").stdout)
        self.assertRegex(h.run("-V").stdout, r"^vgapc \d")

    def test_the_manual_page_holds_every_option(self):
        man1 = os.path.join(self.prefix, "share", "man", "man1")
        page = os.path.join(man1, "vgapc.1")
        if not os.path.exists(page):
            self.skipTest("built without help2man")
        with open(page) as f:
            text = f.read().replace("\\-", "-")
        for option in set(re.findall(r"(--[a-z][a-z-]+)", h.run("--help").stdout)):
            self.assertIn(option, text)
        for link in ("hueblend", "rleview", "colchart"):
            with open(os.path.join(man1, link + ".1")) as f:
                self.assertEqual(f.read().strip(), ".so man1/vgapc.1")
        if shutil.which("man"):
            r = subprocess.run(["man", "-l", page], capture_output=True,
                               text=True, timeout=60,
                               env=dict(os.environ, MANWIDTH="80"))
            self.assertIn("--png-scale", r.stdout.replace("\u2010", "-"))

    @unittest.skipUnless(os.path.exists(BASH_COMPLETION),
                         "needs bash-completion")
    def test_bash_completes_options_programs_and_pictures(self):
        d = h.scratch_dir(self)
        for name in ("PIC.TGA", "other.tga", "notes.txt", "photo.jpg"):
            open(os.path.join(d, name), "w").close()
        script = os.path.join(self.prefix, "share", "bash-completion",
                              "completions", "vgapc")
        self.assertTrue(os.path.exists(script))
        for link in ("hueblend", "rleview", "colchart"):
            self.assertEqual(os.readlink(os.path.join(os.path.dirname(script),
                                                      link)), "vgapc")
        # (words typed, what the completion must offer, what it must not)
        cases = [
            (["vgapc", "--png-s"], {"--png-scale"}, set()),
            (["vgapc", "--png-scale", "4"], {"4:3"}, set()),
            (["vgapc", "--speed", ""], {"max", "1"}, set()),
            (["vgapc", "--stats", "h"], {"hueblend"}, set()),
            (["vgapc", ""], {"hueblend", "rleview", "colchart", "prepare"},
             set()),
            (["vgapc", "--quiet", "hueblend", ""], {"PIC.TGA", "other.tga"},
             {"notes.txt", "photo.jpg"}),
            (["hueblend", ""], {"PIC.TGA", "other.tga"}, {"notes.txt"}),
            (["vgapc", "prepare", "r"], {"rleview"}, set()),
            (["vgapc", "prepare", "--fill", "rleview", ""],
             {"photo.jpg", "notes.txt", "PIC.TGA"}, set()),
            (["vgapc", "prepare", "rleview", "photo.jpg", ""],
             {"PIC.TGA", "other.tga"}, {"photo.jpg"}),
            (["vgapc", "colchart", ""], set(), {"PIC.TGA"}),
        ]
        for words, want, unwanted in cases:
            with self.subTest(words=words):
                line = " ".join(words)
                program = (
                    'source %s; source %s; PATH=%s:$PATH; '
                    'COMP_WORDS=(%s); COMP_CWORD=%d; COMP_LINE=%s; '
                    'COMP_POINT=${#COMP_LINE}; _vgapc %s "${COMP_WORDS[-1]}" '
                    '"${COMP_WORDS[-2]}"; printf "%%s\\n" "${COMPREPLY[@]}"'
                    % (BASH_COMPLETION, script,
                       os.path.dirname(h.VGAPC),
                       " ".join("'%s'" % w for w in words), len(words) - 1,
                       "'%s'" % line, words[0]))
                r = subprocess.run(["bash", "--norc", "-c", program], cwd=d,
                                   capture_output=True, text=True, timeout=60)
                got = set(r.stdout.split())
                self.assertTrue(want <= got, (got, r.stderr))
                self.assertFalse(unwanted & got, got)


if __name__ == "__main__":
    h.take_vgapc_from_argv()
    unittest.main()
