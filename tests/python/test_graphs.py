"""Graphs in: Graph.from_arrays (any order of times, any integer dtype, no
copy of the arrays), import_file (the graph lindrak-import writes, and its
id map) and read_edges give graphs that search as the edge file does; the
result's pandas tables."""

import os
import subprocess
import tracemalloc
import unittest

import numpy as np

import lindrak
import support

EXAMPLE = os.path.join(support.REPO, "examples", "edgelist_small.txt")
IMPORT_DATA = os.path.join(support.REPO, "tests", "data", "import")
LINDRAK_IMPORT = os.path.join(os.path.dirname(support.LINDRAK), "lindrak-import")
LINEAR = {"foremost": 1, "weight": 1, "hopcount": 1, "waiting": 1}


def assert_same_searches(test, a, b, what, dwell=2):
    """Every criterion from every vertex gives the same values and walks."""
    test.assertEqual((a.num_vertices, a.num_input_vertices, a.num_edges, a.t_start, a.t_last,
                      a.num_time_steps),
                     (b.num_vertices, b.num_input_vertices, b.num_edges, b.t_start, b.t_last,
                      b.num_time_steps), what)
    sources = np.arange(a.num_vertices)
    for criterion in lindrak.CRITERIA:
        weights = LINEAR if criterion == "linear" else None
        try:
            x = a.search(criterion, sources, dwell=dwell, weights=weights, walks=True)
        except lindrak.InputError:
            with test.assertRaises(lindrak.InputError, msg=what):
                b.search(criterion, sources, dwell=dwell, weights=weights)
            continue
        y = b.search(criterion, sources, dwell=dwell, weights=weights, walks=True)
        np.testing.assert_array_equal(x.values, y.values, err_msg=f"{what}, {criterion}")
        np.testing.assert_array_equal(x.reached, y.reached, err_msg=f"{what}, {criterion}")
        for wx, wy in zip(x.walks, y.walks):
            test.assertEqual({k: v.tolist() for k, v in wx.items()},
                             {k: v.tolist() for k, v in wy.items()}, f"{what}, {criterion}")


def shuffled_keeping_ties(rng, times):
    """A permutation of the edges that leaves the edges of each time in
    their order, so that a stable sort by time restores the file order."""
    n = len(times)
    places = list(range(n))
    rng.shuffle(places)
    perm = np.empty(n, dtype=np.int64)
    by_time = {}
    for i, t in enumerate(times):
        by_time.setdefault(t, []).append(i)
    k = 0
    for t in sorted(by_time):
        group = by_time[t]
        for i, place in zip(group, sorted(places[k:k + len(group)])):
            perm[place] = i
        k += len(group)
    return perm


class FromArrays(unittest.TestCase):
    def setUp(self):
        self.work = support.Workdir()
        self.addCleanup(self.work.cleanup)

    def test_random_graphs_in_any_order_of_time(self):
        rng = support.seeded(99)
        for round_ in range(60):
            graph = support.RandomGraph(rng, max_edges=24)
            u, v, t, w = graph.arrays()
            perm = shuffled_keeping_ties(rng, t.tolist())
            built = lindrak.Graph.from_arrays(u[perm], v[perm], t[perm], w[perm],
                                              num_vertices=graph.V)
            read = lindrak.read_edges(self.work.file(f"g{round_}.txt", graph.edge_text()))
            assert_same_searches(self, built, read, f"round {round_}:\n{graph.edge_text()}")

    def test_every_integer_dtype_and_weights_of_one(self):
        u, v, t = [0, 1, 2, 0], [1, 2, 3, 3], [5, 6, 7, 9]
        text = "4 4 4\n" + "".join(f"{a} {b} {c} 1\n" for a, b, c in zip(u, v, t))
        read = lindrak.read_edges(self.work.file("g.txt", text))
        for dtype in (np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32,
                      np.uint64):
            with self.subTest(dtype=dtype):
                built = lindrak.Graph.from_arrays(np.array(u, dtype), np.array(v, dtype),
                                                  np.array(t, dtype))
                assert_same_searches(self, built, read, str(dtype))
        # Lists work too, and num_vertices adds isolated vertices.
        g = lindrak.Graph.from_arrays(u, v, t, [1, 1, 1, 1], num_vertices=6)
        self.assertEqual(g.num_vertices, 6)
        self.assertFalse(g.search("foremost", 0).reached[0, 5])
        self.assertIsNone(g.path)

    def test_arrays_are_not_copied(self):
        # numpy reports its allocations to tracemalloc: reading int64 arrays
        # in place allocates no numpy memory, whatever their size.
        n = 1_000_000
        rng = np.random.default_rng(5)
        u = rng.integers(0, 1000, n)
        v = rng.integers(0, 1000, n)
        t = np.sort(rng.integers(0, 10_000, n))
        w = np.ones(n, dtype=np.int64)
        tracemalloc.start()
        g = lindrak.Graph.from_arrays(u, v, t, w)
        _, peak = tracemalloc.get_traced_memory()
        tracemalloc.stop()
        self.assertEqual(g.num_edges, n)
        self.assertLess(peak, 100_000)

    def test_large_unsorted_arrays_sort_as_a_stable_sort_does(self):
        rng = np.random.default_rng(8)
        n = 200_000
        u = rng.integers(0, 500, n)
        v = rng.integers(0, 500, n)
        t = rng.integers(-2**31, 2**31 - 1, n)  # both radix passes
        w = rng.integers(0, 9, n)
        order = np.argsort(t, kind="stable")
        a = lindrak.Graph.from_arrays(u, v, t, w, num_vertices=500)
        b = lindrak.Graph.from_arrays(u[order], v[order], t[order], w[order], num_vertices=500)
        for criterion in ("foremost", "cheapest"):
            x = a.search(criterion, [0, 7, 99], walks=True)
            y = b.search(criterion, [0, 7, 99], walks=True)
            np.testing.assert_array_equal(x.values, y.values)
            for wx, wy in zip(x.walks, y.walks):
                self.assertEqual({k: r.tolist() for k, r in wx.items()},
                                 {k: r.tolist() for k, r in wy.items()})


class ImportFile(unittest.TestCase):
    def setUp(self):
        self.work = support.Workdir()
        self.addCleanup(self.work.cleanup)

    def lindrak_import(self, args):
        out = os.path.join(self.work.path, "imported.txt")
        ids = os.path.join(self.work.path, "imported.ids")
        p = subprocess.run([LINDRAK_IMPORT] + args + ["-o", out, "--idmap", ids],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(ids, encoding="utf-8", errors="surrogateescape") as f:
            tokens = [line.rstrip("\n").split(" ", 1)[1] for line in f]
        return lindrak.read_edges(out), tokens

    def test_the_graph_and_ids_lindrak_import_writes(self):
        cases = [
            ("snap.txt", {}, []),
            ("snap.txt.gz", {}, []),
            ("snap.zip", {}, []),
            ("snap.txt", {"symmetric": True}, ["--symmetric"]),
            ("snap.txt", {"rebase_time": True}, ["--rebase-time"]),
            ("snap.txt", {"weights": "one"}, ["--weights", "one"]),
            ("sociopatterns.txt", {"format": "sociopatterns"}, ["--format", "sociopatterns"]),
            ("sociopatterns.txt", {"columns": ("t", "v", "u")}, ["--columns", "t,v,u"]),
            ("sociopatterns.txt", {"columns": "t,v,u"}, ["--columns", "t,v,u"]),
            ("names.csv", {"format": "csv", "header": True}, ["--format", "csv", "--header"]),
            ("konect.tar.bz2", {"format": "konect", "member": "out.konect-net"},
             ["--format", "konect", "--member", "out.konect-net"]),
        ]
        for name, kwargs, args in cases:
            with self.subTest(name=name, kwargs=kwargs):
                path = os.path.join(IMPORT_DATA, name)
                if not os.path.exists(path):
                    self.skipTest(f"{name} missing")
                g, ids = lindrak.import_file(path, **kwargs)
                expected, tokens = self.lindrak_import([path] + args)
                self.assertEqual(ids.dtype, object)
                self.assertEqual(ids.tolist(), tokens)
                self.assertEqual(g.path, path)
                assert_same_searches(self, g, expected, name)

    def test_pathlib_paths(self):
        import pathlib
        g, ids = lindrak.import_file(pathlib.Path(IMPORT_DATA) / "snap.txt")
        self.assertEqual(list(ids), ["10", "20", "30"])
        self.assertEqual(lindrak.read_edges(pathlib.Path(EXAMPLE)).num_edges, 9)


class Results(unittest.TestCase):
    def test_pandas_tables(self):
        try:
            import pandas as pd
        except ImportError:
            self.skipTest("pandas is not installed")
        g = lindrak.read_edges(EXAMPLE)
        r = g.search("foremost", [5, 0], dwell=1)
        per_source, values = r.to_pandas()
        self.assertEqual(list(per_source.columns),
                         ["criterion", "index", "source", "visited", "search_seconds"])
        self.assertEqual(per_source["source"].tolist(), [5, 0])
        self.assertEqual(per_source["visited"].tolist(), r.visited.tolist())
        self.assertEqual(list(values.columns), ["index", "source", "vertex", "value"])
        self.assertEqual(len(values), 2 * g.num_input_vertices)
        self.assertEqual(str(values["value"].dtype), "Int64")
        # The values table is the --values file, read by pandas.
        work = support.Workdir()
        self.addCleanup(work.cleanup)
        sources = work.file("s.txt", "5 0\n")
        out = os.path.join(work.path, "values.csv")
        support.run_cli(["-e", EXAMPLE, "-a", "foremost", "-b", "1", "-f", sources, "--values",
                         out, "--quiet"])
        cli = pd.read_csv(out)
        self.assertEqual(values["source"].tolist(), cli["source"].tolist())
        self.assertEqual(values["vertex"].tolist(), cli["vertex"].tolist())
        got = values["value"].astype("float64").tolist()
        want = cli["value"].astype("float64").tolist()
        self.assertEqual(np.isnan(got).tolist(), np.isnan(want).tolist())
        self.assertEqual(np.nan_to_num(got).tolist(), np.nan_to_num(want).tolist())

    def test_masked_values_and_repr(self):
        g = lindrak.read_edges(EXAMPLE)
        r = g.search("reverse", [5])
        m = r.masked_values()
        self.assertEqual(m.mask.tolist(), (~r.reached).tolist())
        self.assertIn("6 vertices, 9 edges", repr(g))
        self.assertIn("reverse, 1 sources", repr(r))
        self.assertEqual(len(r), 1)


if __name__ == "__main__":
    unittest.main()
