"""Every error at the boundary: bad files raise lindrak.InputError with the
command line's message, file and line; bad arguments raise TypeError or
ValueError; Ctrl-C stops a search between sources with KeyboardInterrupt;
other Python threads run while a search does."""

import os
import re
import signal
import subprocess
import threading
import time
import unittest

import numpy as np

import lindrak
import support

EXAMPLE = os.path.join(support.REPO, "examples", "edgelist_small.txt")
IMPORT_DATA = os.path.join(support.REPO, "tests", "data", "import")
LINDRAK_IMPORT = os.path.join(os.path.dirname(support.LINDRAK), "lindrak-import")


def cli_error(program, args):
    """The message of a failing run, without the 'program: error: ' prefix."""
    p = subprocess.run([program] + args, capture_output=True, text=True)
    assert p.returncode == 1, (program, args, p.returncode, p.stderr)
    prefix = os.path.basename(program) + ": error: "
    line = p.stderr.strip().splitlines()[-1]
    assert line.startswith(prefix), line
    return line[len(prefix):]


def place_of(message):
    """(file, line) of a 'FILE:LINE: what' or 'FILE: what' message."""
    m = re.match(r"^(.*?):(\d+): ", message)
    if m:
        return m.group(1), int(m.group(2))
    return message.split(": ", 1)[0], None


class BadFiles(unittest.TestCase):
    def setUp(self):
        self.work = support.Workdir()
        self.addCleanup(self.work.cleanup)

    def test_edge_lists_fail_as_on_the_command_line(self):
        cases = {
            "no_header": "0 1 5 1\n",
            "words": "a b c\n",
            "empty": "",
            "vertex_out_of_range": "2 1 2\n0 2 1 1\n",
            "negative_tail": "2 1 2\n-1 0 1 1\n",
            "time_goes_back": "3 2 3\n0 1 5 1\n1 2 4 1\n",
            "unreached_mark_as_time": "2 1 2\n0 1 2147483647 1\n",
            "too_few_edges": "3 3 3\n0 1 5 1\n",
            "not_a_number": "3 2 3\n0 1 5 1\n1 x 6 1\n",
            "beyond_32_bits": "3 1 3\n0 1 2147483648 1\n",
            "original_beyond_V": "2 1 3\n0 1 1 1\n",
        }
        for name, text in cases.items():
            with self.subTest(name):
                path = self.work.file(name + ".txt", text)
                expected = cli_error(support.LINDRAK, ["-e", path, "-a", "foremost"])
                with self.assertRaises(lindrak.InputError) as caught:
                    lindrak.read_edges(path)
                e = caught.exception
                self.assertIsInstance(e, ValueError)
                self.assertEqual(str(e), expected)
                self.assertEqual((e.file, e.line), place_of(expected))
                self.assertTrue(expected.endswith(e.reason))

    def test_a_compressed_edge_list_names_the_importer(self):
        path = os.path.join(IMPORT_DATA, "snap.txt.gz")
        with self.assertRaisesRegex(lindrak.InputError, "lindrak-import"):
            lindrak.read_edges(path)

    def test_missing_files_raise_os_errors(self):
        missing = os.path.join(self.work.path, "missing.txt")
        with self.assertRaises(FileNotFoundError):
            lindrak.read_edges(missing)
        with self.assertRaises(FileNotFoundError):
            lindrak.import_file(missing)
        with self.assertRaises(IsADirectoryError):
            lindrak.read_edges(self.work.path)

    def test_imports_fail_as_lindrak_import_does(self):
        cases = [
            ("two_columns.txt", {}, []),
            ("two.zip", {}, []),
            ("snap.txt", {"format": "konect"}, ["--format", "konect"]),
            ("names.csv", {"format": "csv"}, ["--format", "csv"]),
        ]
        for name, kwargs, args in cases:
            with self.subTest(name):
                path = os.path.join(IMPORT_DATA, name)
                expected = cli_error(LINDRAK_IMPORT, [path] + args + ["-o", os.path.join(
                    self.work.path, "out.txt")])
                with self.assertRaises(lindrak.InputError) as caught:
                    lindrak.import_file(path, **kwargs)
                self.assertEqual(str(caught.exception), expected)
                self.assertEqual((caught.exception.file, caught.exception.line),
                                 place_of(expected))
        path = self.work.file("late.txt", "1 2 2147483647\n")
        with self.assertRaises(lindrak.InputError) as caught:
            lindrak.import_file(path)
        self.assertEqual(str(caught.exception), cli_error(LINDRAK_IMPORT, [path, "-o", os.path.join(
            self.work.path, "out.txt")]))

    def test_costs_a_criterion_cannot_add_up(self):
        # The first failing edge in file order, with its line, as on the
        # command line.
        path = self.work.file("negative.txt", "4 3 4\n2 3 4 -1\n0 1 5 -2\n1 2 6 1\n")
        g = lindrak.read_edges(path)
        with self.assertRaises(lindrak.InputError) as caught:
            g.search("cheapest", [0])
        self.assertEqual(str(caught.exception),
                         cli_error(support.LINDRAK, ["-e", path, "-a", "cheapest"]))
        self.assertEqual((caught.exception.file, caught.exception.line), (path, 2))
        self.assertIn("cheapest: the cost of this edge, -1, is negative", str(caught.exception))
        g.search("foremost", [0])  # other criteria are fine
        with self.assertRaisesRegex(lindrak.InputError, "waiting weight -1 is negative"):
            g.search("linear", [0], weights={"waiting": -1})
        big = lindrak.Graph.from_arrays([0, 1], [1, 2], [0, 2**31 - 2], [1, 1])
        with self.assertRaisesRegex(lindrak.InputError, "leaves the 32-bit cost range"):
            big.search("linear", [0], weights={"fastest": 2})
        with self.assertRaisesRegex(lindrak.InputError, "is negative") as caught:
            lindrak.Graph.from_arrays([0], [1], [0], [-1]).search("cheapest", 0)
        self.assertIsNone(caught.exception.file)
        self.assertIsNone(caught.exception.line)


class BadArguments(unittest.TestCase):
    def setUp(self):
        self.g = lindrak.read_edges(EXAMPLE)

    def test_from_arrays(self):
        u, v, t = [0, 1], [1, 2], [1, 2]
        cases = [
            (TypeError, "must hold integers", ([0.5, 1], v, t), {}),
            (TypeError, "must hold integers", (u, v, [True, False]), {}),
            (TypeError, "must be an array of integers", ("01", v, t), {}),
            (TypeError, "num_vertices must be an integer", (u, v, t), {"num_vertices": 3.0}),
            (ValueError, "one-dimensional", (np.zeros((2, 1), int), v, t), {}),
            (ValueError, "one length", (u, v, [1]), {}),
            (ValueError, "one length", (u, v, t), {"w": [1, 2, 3]}),
            (ValueError, "at least one edge", ([], [], []), {}),
            (ValueError, r"u\[1\] = -1 is not a vertex", ([0, -1], v, t), {}),
            (ValueError, r"v\[1\] = 3 is not a vertex.*num_vertices - 1 = 2", (u, [1, 3], t),
             {"num_vertices": 3}),
            (ValueError, r"u\[0\] = 2147483647 is not a vertex", ([2**31 - 1, 0], v, t), {}),
            (ValueError, r"t\[1\] = 2147483647 is not a time", (u, v, [1, 2**31 - 1]), {}),
            (ValueError, r"t\[0\] = -2147483649 is not a time", (u, v, [-2**31 - 1, 0]), {}),
            (ValueError, r"t\[0\] = 9223372036854775807 is not a time",
             (u, v, np.array([2**64 - 1, 0], dtype=np.uint64)), {}),
            (ValueError, r"w\[1\] = 2147483648 is not a 32-bit weight", (u, v, t),
             {"w": [0, 2**31]}),
            (ValueError, "num_vertices = 0 is outside", (u, v, t), {"num_vertices": 0}),
        ]
        for error, pattern, args, kwargs in cases:
            with self.subTest(pattern):
                with self.assertRaisesRegex(error, pattern):
                    lindrak.Graph.from_arrays(*args, **kwargs)

    def test_search(self):
        V = self.g.num_vertices
        cases = [
            (TypeError, "criterion must be a str", (5, 0), {}),
            (ValueError, "unknown criterion 'fast'; the criteria are foremost", ("fast", 0), {}),
            (ValueError, "weights apply to the 'linear' criterion only",
             ("foremost", 0), {"weights": {"foremost": 1}}),
            (ValueError, "needs weights", ("linear", 0), {}),
            (TypeError, "weights must be a mapping", ("linear", 0), {"weights": [1, 0, 0]}),
            (ValueError, "unknown weight 'speed'", ("linear", 0), {"weights": {"speed": 1}}),
            (TypeError, r"weights\['weight'\] must be an integer", ("linear", 0),
             {"weights": {"weight": 1.5}}),
            (ValueError, r"weights\['hopcount'\] = 2147483648 is outside", ("linear", 0),
             {"weights": {"hopcount": 2**31}}),
            (ValueError, rf"sources\[1\] = {V} is not a vertex: the graph's vertices are 0 to "
                         rf"{V - 1}", ("foremost", [0, V]), {}),
            (ValueError, r"sources\[0\] = -1 is not a vertex", ("foremost", -1), {}),
            (TypeError, "sources must hold integers", ("foremost", [0.0]), {}),
            (TypeError, "sources must be an array of integers", ("foremost", "0"), {}),
            (TypeError, "sources must hold integers", ("foremost", None), {}),
            (ValueError, "sources must be one-dimensional", ("foremost", [[0]]), {}),
            (ValueError, f"dwell holds 2 bounds but the graph has {V} vertices",
             ("foremost", 0), {"dwell": [1, 2]}),
            (TypeError, "dwell must hold integers", ("foremost", 0), {"dwell": [0.5] * V}),
            (TypeError, "dwell must hold integers", ("foremost", 0), {"dwell": 2.5}),
            (TypeError, "dwell must hold integers", ("foremost", 0), {"dwell": True}),
            (ValueError, "dwell = 9223372036854775808 is outside", ("foremost", 0),
             {"dwell": 2**63}),
            (ValueError, "dwell bounds must fit 64 signed bits", ("foremost", 0),
             {"dwell": np.full(V, 2**63, dtype=np.uint64)}),
            (ValueError, "threads = -1 is outside 0 to 1024", ("foremost", 0), {"threads": -1}),
            (ValueError, "threads = 1025 is outside", ("foremost", 0), {"threads": 1025}),
            (TypeError, "threads must be an integer", ("foremost", 0), {"threads": 2.0}),
            (TypeError, "walks must be True or False", ("foremost", 0), {"walks": 1}),
        ]
        for error, pattern, args, kwargs in cases:
            with self.subTest(pattern):
                with self.assertRaisesRegex(error, pattern):
                    self.g.search(*args, **kwargs)

    def test_import_file(self):
        path = os.path.join(IMPORT_DATA, "snap.txt")
        cases = [
            (ValueError, "format = 'tsv'; it is one of snap", {"format": "tsv"}),
            (TypeError, "format must be a str", {"format": 1}),
            (ValueError, "delimiter applies to format='csv' only", {"delimiter": ";"}),
            (ValueError, "is not one character", {"format": "csv", "delimiter": ";;"}),
            (TypeError, "columns must be a str", {"columns": [1, 2]}),
            (ValueError, "--columns", {"columns": "u,v"}),
            (ValueError, "weights = 'random'; it is one of file, one", {"weights": "random"}),
            (ValueError, "float_times = 'ceil'", {"float_times": "ceil"}),
            (TypeError, "header must be True or False", {"header": "yes"}),
            (TypeError, "member must be a str", {"member": 3}),
        ]
        for error, pattern, kwargs in cases:
            with self.subTest(pattern):
                with self.assertRaisesRegex(error, pattern):
                    lindrak.import_file(path, **kwargs)

    def test_graph_is_not_made_by_hand(self):
        with self.assertRaisesRegex(TypeError, "read_edges"):
            lindrak.Graph()


def busy_graph(vertices=3000, edges=120_000, seed=3):
    """A graph whose sources each take about a millisecond."""
    rng = np.random.default_rng(seed)
    return lindrak.Graph.from_arrays(rng.integers(0, vertices, edges),
                                     rng.integers(0, vertices, edges),
                                     np.sort(rng.integers(0, 5000, edges)),
                                     rng.integers(1, 5, edges), num_vertices=vertices)


def seconds_per_source(g, criterion):
    start = time.perf_counter()
    g.search(criterion, np.arange(20))
    return (time.perf_counter() - start) / 20


class Interrupts(unittest.TestCase):
    def test_ctrl_c_stops_between_sources(self):
        g = busy_graph()
        for criterion, threads in (("foremost", 1), ("cheapest", 1), ("fastest", 4)):
            with self.subTest(criterion=criterion, threads=threads):
                each = seconds_per_source(g, criterion)
                # Sources for about 20 s; the interrupt comes after 0.3 s.
                n = int(20 / each) + 1
                timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
                start = time.perf_counter()
                timer.start()
                with self.assertRaises(KeyboardInterrupt):
                    g.search(criterion, np.arange(n) % g.num_vertices, threads=threads)
                elapsed = time.perf_counter() - start
                timer.join()
                self.assertLess(elapsed, 10)
                # The graph searches on as before.
                self.assertEqual(g.search(criterion, [0, 1]).values.shape,
                                 (2, g.num_vertices))

    def test_other_threads_run_during_a_search(self):
        g = busy_graph()
        each = seconds_per_source(g, "fastest")
        sources = np.arange(int(1.0 / each) + 1) % g.num_vertices
        done = threading.Event()
        result = []

        def run():
            result.append(g.search("fastest", sources))
            done.set()

        worker = threading.Thread(target=run)
        ticks = 0
        worker.start()
        while not done.is_set():
            ticks += 1
            time.sleep(0.001)
        worker.join()
        # With the GIL held for the whole search this loop would not run
        # at all until it ended.
        self.assertGreater(ticks, 100)
        self.assertEqual(len(result[0]), len(sources))

    def test_searches_of_one_graph_from_several_threads_take_turns(self):
        g = busy_graph(seed=4)
        sources = np.arange(40)
        expected = {c: g.search(c, sources).values for c in ("foremost", "cheapest", "hopcount")}
        got = {}

        def run(c):
            got[c] = g.search(c, sources, dwell=None).values

        threads = [threading.Thread(target=run, args=(c,)) for c in expected for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for c in expected:
            np.testing.assert_array_equal(got[c], expected[c], err_msg=c)


if __name__ == "__main__":
    unittest.main()
