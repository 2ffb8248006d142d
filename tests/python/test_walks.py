"""walks=True: every walk is a walk of the graph (its edges exist at their
times, one after another, within the dwell bounds), its value is the
reported optimum, and it visits the vertices lindrak -p --print prints."""

import os
import unittest
import uuid

import numpy as np

import lindrak
import support

EXAMPLE = os.path.join(support.REPO, "examples", "edgelist_small.txt")


class Walks(unittest.TestCase):
    ROUNDS = int(os.environ.get("LINDRAK_PYTHON_ROUNDS", "300"))

    def setUp(self):
        self.work = support.Workdir()
        self.addCleanup(self.work.cleanup)

    def check_walks(self, g, graph, graph_path, criterion, weights, dwell, dwell_per_vertex,
                    dwell_args, what, threads=1):
        """Returns the failures, as text."""
        sources = list(range(graph.V))
        try:
            r = g.search(criterion, sources, dwell=dwell, weights=weights, walks=True,
                         threads=threads)
        except lindrak.InputError:
            return []  # costs the criterion refuses; test_search compares that
        failures = []
        cli = support.run_cli(["-e", graph_path] + support.cli_criterion(criterion, weights)
                              + dwell_args + ["-p", "--print", "--quiet"]
                              + ["-f", self.work.file(f"s{uuid.uuid4().hex}.txt",
                                                      " ".join(map(str, sources)))])
        printed = support.cli_paths(cli.stdout, graph.original_V)
        self.assertEqual(len(r.walks), len(sources))
        for i, source in enumerate(sources):
            walks = r.walks[i]
            targets = [j for j in range(graph.original_V) if r.reached[i, j] and j != source]
            if sorted(walks) != targets:
                failures.append(f"{what}: source {source}: walks to {sorted(walks)}, "
                                f"reached {targets}")
                continue
            for k, j in enumerate(targets):
                rows = walks[j].tolist()
                try:
                    self.assertEqual(walks[j].dtype, np.int64)
                    self.assertEqual(rows[-1][1], j, "the walk ends elsewhere")
                    value = support.walk_value(criterion, rows, graph, dwell_per_vertex, source,
                                               g.t_last, weights)
                    self.assertEqual(value, r.values[i, j], "not the optimum")
                    vertices = [rows[0][0]] + [row[1] for row in rows]
                    self.assertEqual(vertices, printed[i][k], "not the walk -p prints")
                except AssertionError as e:
                    failures.append(f"{what}: source {source}, target {j}, walk {rows}: {e}")
        return failures

    def test_example_graph(self):
        g = lindrak.read_edges(EXAMPLE)
        graph = support.RandomGraph(support.seeded(0))
        graph.V = graph.original_V = g.num_vertices
        with open(EXAMPLE) as f:
            lines = f.read().split("\n")[1:]
        graph.edges = [tuple(int(x) for x in line.split()) for line in lines if line.strip()]
        failures = []
        for criterion in lindrak.CRITERIA:
            weights = {"foremost": 1, "hopcount": 1, "waiting": 1} if criterion == "linear" else None
            for bound in (0, 1, 3, None):
                per_vertex = [support.UNREACHED if bound is None else bound] * graph.V
                args = [] if bound is None else ["-b", str(bound)]
                failures += self.check_walks(g, graph, EXAMPLE, criterion, weights, bound,
                                             per_vertex, args, f"{criterion} dwell {bound}")
        self.assertEqual(failures, [])
        r = g.search("foremost", 0, walks=True)
        self.assertEqual(r.walks[0][4].tolist(), [[0, 2, 2], [2, 3, 3], [3, 4, 3]])

    def test_random_graphs(self):
        rng = support.seeded(1027)
        jobs = []
        for round_ in range(self.ROUNDS):
            graph = support.RandomGraph(rng, auxiliary=round_ % 4 == 0)
            jobs.append((round_, graph, self.work.file(f"g{round_}.txt", graph.edge_text()),
                         self.work.file(f"d{round_}.txt", graph.dwell_text()),
                         rng.choice([0, 1, 2, 4])))

        def check(job):
            round_, graph, path, dwell_path, bound = job
            g = lindrak.read_edges(path)
            scalar = [bound if x < graph.original_V else support.UNREACHED
                      for x in range(graph.V)]
            failures = []
            for criterion in lindrak.CRITERIA:
                weights = ({"foremost": 1, "fastest": round_ % 2, "weight": 1, "hopcount": 1,
                            "waiting": round_ % 3} if criterion == "linear" else None)
                what = f"round {round_}, {criterion}:\n{graph.edge_text()}"
                failures += self.check_walks(g, graph, path, criterion, weights, bound, scalar,
                                             ["-b", str(bound)], what + f"dwell {bound}",
                                             threads=1 + round_ % 2)
                failures += self.check_walks(g, graph, path, criterion, weights,
                                             np.array(graph.dwell), graph.dwell,
                                             ["-n", dwell_path], what + "dwell per vertex")
            return failures

        failures = [f for fs in support.parallel_map(check, jobs) for f in fs]
        self.assertEqual(failures[:3], [])


if __name__ == "__main__":
    unittest.main()
