"""examples/study_figure.py on the per-source files of separate lindrak runs
and of sweeps: the numbers it draws against the median and quartiles computed
here from the files, the same for a sweep as for its runs apart, the figure a
PNG of one panel per network.

Usage: study_figure_test.py LINDRAK; exits with 77 (skipped) without pandas
or matplotlib.
"""
import csv
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE_DIR, "examples", "study_figure.py")
LINDRAK = None
UNBOUNDED = 2147483647


def write_graph(path, rng, vertices, edges, times):
    rows = sorted((rng.randrange(times), rng.randrange(vertices), rng.randrange(vertices),
                   rng.randrange(1, 4)) for _ in range(edges))
    with open(path, "w") as f:
        f.write(f"{vertices} {edges} {vertices}\n")
        for t, u, v, w in rows:
            f.write(f"{u} {v} {t} {w}\n")


def quantile(values, p):
    """Linear interpolation between the order statistics (pandas' default)."""
    xs = sorted(values)
    h = (len(xs) - 1) * p
    lo = int(h)
    hi = min(lo + 1, len(xs) - 1)
    return xs[lo] + (xs[hi] - xs[lo]) * (h - lo)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", head[:8]
    return struct.unpack(">II", head[16:24])


class StudyFigure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="study_figure_")
        rng = random.Random(5)
        cls.runs = []
        for net in ("net_a.txt", "net_b.txt"):
            write_graph(os.path.join(cls.dir, net), rng, 60, 900, 50)
        with open(os.path.join(cls.dir, "s.txt"), "w") as f:
            f.write("\n".join(str(rng.randrange(60)) for _ in range(17)) + "\n")
        runs = [[net, "-a", a, "-b", b] for net in ("net_a.txt", "net_b.txt")
                for a in ("foremost", "fastest", "hopcount") for b in ("0", "3", str(UNBOUNDED))]
        runs.append(["net_a.txt", "--linear", "-u", "2", "-y", "0", "-b", "3"])
        for i, (net, *options) in enumerate(runs):
            csv_name = f"run{i}.csv"
            subprocess.run([LINDRAK, "-e", net, "-f", "s.txt", "--per-source", csv_name] + options,
                           cwd=cls.dir, check=True, stdout=subprocess.DEVNULL)
            cls.runs.append(csv_name)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def draw(self, files, *extra):
        return subprocess.run([sys.executable, SCRIPT, "-o", "fig.png", "--table", "table.csv"] +
                              list(extra) + files, cwd=self.dir, capture_output=True, text=True)

    def test_numbers_are_the_median_and_quartiles_over_sources(self):
        # The files in another order than they were run: every row names its run.
        files = list(reversed(self.runs))
        r = self.draw(files)
        self.assertEqual(r.returncode, 0, r.stderr)
        expected = {}
        for name in files:
            with open(os.path.join(self.dir, name)) as f:
                for row in csv.DictReader(f):
                    label = row["criterion"]
                    if label == "linear":
                        label = "linear(" + ",".join(row[c] for c in (
                            "c_foremost", "c_reverse", "c_fastest", "c_weight", "c_hopcount",
                            "c_waiting")) + ")"
                    key = (row["edge_file"], label, int(row["beta"]))
                    expected.setdefault(key, []).append(int(row["visited"]) / int(row["original_V"]))
        with open(os.path.join(self.dir, "table.csv")) as f:
            table = list(csv.DictReader(f))
        self.assertEqual(len(table), 19)
        for row in table:
            values = expected.pop((row["network"], row["label"], int(row["beta"])))
            self.assertEqual(int(row["sources"]), 17)
            for column, p in (("q1", 0.25), ("median", 0.5), ("q3", 0.75)):
                self.assertAlmostEqual(float(row[column]), quantile(values, p), places=12)
        self.assertEqual(expected, {})
        self.assertIn("linear(2,1,1,1,0,1)", {row["label"] for row in table})
        # One panel per network, 5.2 by 4 inches at 120 dots per inch.
        self.assertEqual(png_size(os.path.join(self.dir, "fig.png")), (1248, 480))

    def test_a_sweeps_file_draws_what_its_separate_runs_draw(self):
        sweeps = []
        for net in ("net_a.txt", "net_b.txt"):
            name = "sweep_" + net.replace(".txt", ".csv")
            subprocess.run([LINDRAK, "-e", net, "-f", "s.txt", "--per-source", name, "-a",
                            "foremost,fastest,hopcount", "-b", "0,3,inf"],
                           cwd=self.dir, check=True, stdout=subprocess.DEVNULL)
            sweeps.append(name)
        tables = []
        for files in (sweeps, self.runs[:-1]):  # the separate runs but the linear one
            r = self.draw(files)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(os.path.join(self.dir, "table.csv")) as f:
                tables.append(list(csv.DictReader(f)))
        self.assertEqual(len(tables[0]), 18)
        self.assertEqual(tables[0], tables[1])

    def test_files_without_rows_are_refused(self):
        with open(os.path.join(self.dir, "run0.csv")) as f:
            header = f.readline()
        with open(os.path.join(self.dir, "empty.csv"), "w") as f:
            f.write(header)
        r = self.draw(["empty.csv"])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("the files hold no rows", r.stderr)


if __name__ == "__main__":
    try:
        import matplotlib  # noqa: F401
        import pandas  # noqa: F401
    except ImportError as e:
        print(f"skipped: {e} (scripts/setup.sh python3-pandas python3-matplotlib)")
        sys.exit(77)
    LINDRAK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
