"""Graph.search gives the values the command line gives (lindrak --values),
for every criterion and the linear combination, with one dwell bound and
with one bound per vertex, on the example graph and on random graphs."""

import os
import unittest

import numpy as np

import lindrak
import support

EXAMPLE = os.path.join(support.REPO, "examples", "edgelist_small.txt")
EXAMPLE_DWELL = os.path.join(support.REPO, "examples", "dwell_small.txt")
LINEAR_WEIGHTS = [
    {"foremost": 1, "reverse": 0, "fastest": 0, "weight": 0, "hopcount": 0, "waiting": 0},
    {"foremost": 1, "hopcount": 1},
    {"fastest": 2, "weight": 1, "waiting": 3},
    {"reverse": 1, "hopcount": 2},
    {"foremost": 1, "reverse": 1, "fastest": 1, "weight": 1, "hopcount": 1, "waiting": 1},
]


def dwell_array(path):
    with open(path) as f:
        numbers = f.read().split()
    return np.array([int(x) for x in numbers[2:]], dtype=np.int64)


def cases():
    """(criterion, weights) pairs: every criterion, linear with several
    weightings."""
    out = [(c, None) for c in lindrak.CRITERIA if c != "linear"]
    out += [("linear", w) for w in LINEAR_WEIGHTS]
    return out


class Compare(unittest.TestCase):
    def setUp(self):
        self.work = support.Workdir()
        self.addCleanup(self.work.cleanup)

    def assert_same_as_cli(self, g, graph_path, criterion, weights, sources, dwell, dwell_args,
                           what, threads=1, model=None):
        # `model`: the walk model's keywords of search, given to the command
        # line as its options.
        model = model or {}
        dwell_args = list(dwell_args)
        if model.get("strict"):
            dwell_args.append("--strict")
        if model.get("time_from") is not None:
            dwell_args += ["--from", str(model["time_from"])]
        if model.get("time_until") is not None:
            dwell_args += ["--until", str(model["time_until"])]
        expected = support.cli_values(graph_path, criterion, sources, g.num_input_vertices,
                                      self.work.path, dwell_args, weights)
        if expected[0] is None:
            # The same error, word for word, file and line included.
            with self.assertRaises(lindrak.InputError, msg=f"{what}: the command line said "
                                   f"{expected[1]}") as caught:
                g.search(criterion, sources, dwell=dwell, weights=weights, threads=threads,
                         **model)
            self.assertEqual("lindrak: error: " + str(caught.exception), expected[1].strip(),
                             what)
            return
        r = g.search(criterion, sources, dwell=dwell, weights=weights, threads=threads, **model)
        values, reached = expected
        np.testing.assert_array_equal(r.reached, reached, err_msg=what)
        np.testing.assert_array_equal(np.where(r.reached, r.values, 0), values, err_msg=what)
        np.testing.assert_array_equal(r.visited, reached.sum(axis=1), err_msg=what)
        unreached_mark = -support.UNREACHED if criterion == "reverse" else support.UNREACHED
        self.assertTrue(np.all(r.values[~r.reached] == unreached_mark), what)
        self.assertEqual(r.search_seconds.shape, (len(sources),))
        self.assertEqual(r.values.dtype, np.int64)
        self.assertEqual(r.reached.dtype, np.bool_)


class ExampleGraph(Compare):
    def test_every_criterion_both_dwell_forms_and_threads(self):
        g = lindrak.read_edges(EXAMPLE)
        sources = [0, 2, 1, 5, 5, 3]
        per_vertex = dwell_array(EXAMPLE_DWELL)
        for criterion, weights in cases():
            for dwell, args in ((None, []), (3, ["-b", "3"]), (0, ["-b", "0"]),
                                (per_vertex, ["-n", EXAMPLE_DWELL])):
                for threads in (1, 3):
                    what = f"{criterion} {weights} dwell {args} threads {threads}"
                    with self.subTest(what):
                        self.assert_same_as_cli(g, EXAMPLE, criterion, weights, sources, dwell,
                                                args, what, threads)

    def test_sources_as_int_list_or_array(self):
        g = lindrak.read_edges(EXAMPLE)
        a = g.search("hopcount", 2)
        b = g.search("hopcount", [2])
        c = g.search("hopcount", np.array([2], dtype=np.uint8))
        for r in (b, c):
            np.testing.assert_array_equal(a.values, r.values)
        self.assertEqual(a.sources.tolist(), [2])
        empty = g.search("hopcount", [])
        self.assertEqual(empty.values.shape, (0, g.num_input_vertices))

    def test_a_criterion_after_another_on_one_graph(self):
        # Costs are prepared per criterion; searching back and forth gives
        # each criterion's own values every time.
        g = lindrak.read_edges(EXAMPLE)
        first = [g.search(c, [0, 1], dwell=2, weights=w).values for c, w in cases()]
        for k, (c, w) in reversed(list(enumerate(cases()))):
            np.testing.assert_array_equal(g.search(c, [0, 1], dwell=2, weights=w).values,
                                          first[k], err_msg=f"{c} {w}")

    def test_strict_walks_and_time_windows(self):
        g = lindrak.read_edges(EXAMPLE)
        sources = [0, 2, 1, 5]
        models = [{"strict": True}, {"time_from": 3}, {"time_until": 6},
                  {"strict": True, "time_from": 2, "time_until": 8}]
        for criterion, weights in cases():
            for model in models:
                for dwell, args in ((None, []), (2, ["-b", "2"])):
                    what = f"{criterion} {weights} {model} dwell {args}"
                    with self.subTest(what):
                        self.assert_same_as_cli(g, EXAMPLE, criterion, weights, sources, dwell,
                                                args, what, threads=2, model=model)

    def test_bad_walk_models(self):
        g = lindrak.read_edges(EXAMPLE)
        with self.assertRaisesRegex(ValueError, "time_from = 5 is above time_until = 4"):
            g.search("foremost", 0, time_from=5, time_until=4)
        with self.assertRaisesRegex(ValueError, "time_until = 4294967296 is outside"):
            g.search("foremost", 0, time_until=2**32)
        with self.assertRaises(TypeError):
            g.search("foremost", 0, strict=1)


class RandomGraphs(Compare):
    ROUNDS = int(os.environ.get("LINDRAK_PYTHON_ROUNDS", "300"))

    def test_hundreds_of_random_graphs(self):
        rng = support.seeded(27)
        jobs = []
        for round_ in range(self.ROUNDS):
            graph = support.RandomGraph(rng, auxiliary=round_ % 3 == 0)
            path = self.work.file(f"g{round_}.txt", graph.edge_text())
            dwell_path = self.work.file(f"d{round_}.txt", graph.dwell_text())
            bound = rng.choice([0, 1, 2, 5])
            model = rng.choice([{}, {}, {"strict": True}, {"time_from": 2, "time_until": 7},
                                {"strict": True, "time_until": 5}])
            weights = {name: rng.randint(-1, 3) for name in lindrak.WEIGHT_NAMES}
            weights["waiting"] = abs(weights["waiting"])
            jobs.append((round_, graph, path, dwell_path, bound, weights, model))

        def check(job):
            round_, graph, path, dwell_path, bound, weights, model = job
            g = lindrak.read_edges(path)
            sources = list(range(graph.V))
            failures = []
            for criterion in lindrak.CRITERIA:
                w = weights if criterion == "linear" else None
                for dwell, args in ((bound, ["-b", str(bound)]),
                                    (np.array(graph.dwell), ["-n", dwell_path])):
                    what = (f"round {round_}, {criterion} {w}, {model}, dwell {args}:\n"
                            f"{graph.edge_text()}")
                    try:
                        self.assert_same_as_cli(g, path, criterion, w, sources, dwell, args,
                                                what, threads=1 + round_ % 2, model=model)
                    except AssertionError as e:
                        failures.append(str(e))
            return failures

        failures = [f for fs in support.parallel_map(check, jobs) for f in fs]
        self.assertEqual(failures[:3], [])


if __name__ == "__main__":
    unittest.main()
