"""examples/study.py runs its study on two small networks: one table on
standard output, one figure written."""

import os
import subprocess
import sys
import unittest

import support

STUDY = os.path.join(support.REPO, "examples", "study.py")
DATA = os.path.join(support.REPO, "tests", "data", "import")


class Study(unittest.TestCase):
    def test_table_and_figure(self):
        try:
            import matplotlib  # noqa: F401
            import pandas  # noqa: F401
        except ImportError:
            self.skipTest("the example needs python3-pandas and python3-matplotlib")
        work = support.Workdir()
        self.addCleanup(work.cleanup)
        figure = os.path.join(work.path, "study.png")
        p = subprocess.run([sys.executable, STUDY, os.path.join(DATA, "snap.txt"),
                            os.path.join(DATA, "sociopatterns.txt") + ":sociopatterns",
                            "--bounds", "0,100,none", "--sources", "3", "--figure", figure],
                           capture_output=True, text=True, cwd=work.path)
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertIn("reached", lines[0])
        self.assertIn("search_ms", lines[0])
        # One row per network and criterion.
        self.assertEqual(sum(1 for line in lines if any(c in line.split() for c in (
            "foremost", "fastest", "reverse", "hopcount", "cheapest", "minwait", "linear"))), 14)
        with open(figure, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
