"""What the Python tests share: the lindrak command line to compare with,
random temporal graphs, and an independent check of a walk's validity and
value under each criterion."""

import csv
import os
import random
import subprocess
import tempfile
import uuid
from concurrent.futures import ThreadPoolExecutor

import numpy as np

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LINDRAK = os.environ.get("LINDRAK_BIN", os.path.join(REPO, "build", "lindrak"))
BUILD_DIR = os.environ.get("LINDRAK_BUILD_DIR", os.path.join(REPO, "build"))
UNREACHED = 2147483647

# The command line's options for each criterion of Graph.search.
CLI_CRITERION = {c: ["-a", c] for c in ("foremost", "fastest", "reverse", "hopcount",
                                         "cheapest", "minwait")}
CLI_WEIGHT_OPTION = {"foremost": "-u", "reverse": "-v", "fastest": "-w", "weight": "-x",
                     "hopcount": "-y", "waiting": "-z"}


def cli_criterion(criterion, weights=None):
    if criterion != "linear":
        return CLI_CRITERION[criterion]
    args = ["--linear"]
    for name, option in CLI_WEIGHT_OPTION.items():
        args += [option, str(weights.get(name, 0))]
    return args


def run_cli(args, check=True):
    """Runs build/lindrak; returns the completed process."""
    p = subprocess.run([LINDRAK] + args, capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError(f"lindrak {' '.join(args)} failed ({p.returncode}): {p.stderr}")
    return p


class Workdir:
    """A temporary folder for the files of one test."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="lindrak-python-")
        self.path = self._dir.name

    def file(self, name, text):
        path = os.path.join(self.path, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def cleanup(self):
        self._dir.cleanup()


class RandomGraph:
    """A small random temporal graph: ties in time, self-loops, parallel
    edges, sometimes auxiliary vertices."""

    def __init__(self, rng, max_vertices=7, max_edges=16, auxiliary=False, max_weight=5):
        self.V = rng.randint(1, max_vertices)
        self.original_V = rng.randint(1, self.V) if auxiliary else self.V
        E = rng.randint(1, max_edges)
        times = sorted(rng.randint(-3, 6) for _ in range(E))
        self.edges = []
        for t in times:
            if self.edges and rng.random() < 0.15:
                u, v = self.edges[-1][:2]
            else:
                u = rng.randrange(self.V)
                v = u if rng.random() < 0.1 else rng.randrange(self.V)
            self.edges.append((u, v, t, rng.randint(0, max_weight)))
        self.dwell = [rng.choice([0, 0, 1, 2, 3, UNREACHED]) for _ in range(self.V)]

    def edge_text(self):
        lines = [f"{self.V} {len(self.edges)} {self.original_V}"]
        lines += [f"{u} {v} {t} {w}" for u, v, t, w in self.edges]
        return "\n".join(lines) + "\n"

    def dwell_text(self):
        return f"{self.V} 0\n" + "\n".join(map(str, self.dwell)) + "\n"

    def arrays(self):
        e = np.array(self.edges, dtype=np.int64)
        return e[:, 0], e[:, 1], e[:, 2], e[:, 3]


def read_values_file(path, n_sources, n_vertices):
    """A --values file as (values, reached) arrays, sources in run order."""
    values = np.zeros((n_sources, n_vertices), dtype=np.int64)
    reached = np.zeros((n_sources, n_vertices), dtype=bool)
    with open(path) as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == n_sources * n_vertices, (len(rows), n_sources, n_vertices)
    for k, row in enumerate(rows):
        i, j = divmod(k, n_vertices)
        assert int(row["vertex"]) == j
        if row["value"] != "":
            values[i, j] = int(row["value"])
            reached[i, j] = True
    return values, reached


def cli_values(graph_path, criterion, sources, n_vertices, workdir, dwell_args, weights=None):
    """Runs the command line with --values; (values, reached) or, when it
    fails, (None, its standard error)."""
    sources_path = os.path.join(workdir, f"sources.{uuid.uuid4().hex}.txt")
    with open(sources_path, "w") as f:
        f.write("\n".join(map(str, sources)) + "\n")
    values_path = sources_path + ".csv"
    p = run_cli(["-e", graph_path] + cli_criterion(criterion, weights) + dwell_args
                + ["-f", sources_path, "--values", values_path, "--quiet"], check=False)
    if p.returncode != 0:
        return None, p.stderr
    return read_values_file(values_path, len(sources), n_vertices)


def cli_paths(out, n_vertices):
    """The walks of lindrak -p --print, per source a list of vertex lists
    from the source forwards, in output order."""
    lines = out.splitlines()
    blocks = []
    k = 0
    while k < len(lines) and lines[k].startswith("i: "):
        k += n_vertices
        paths = []
        while k < len(lines) and lines[k].startswith("Path: "):
            text = lines[k + 1]
            paths.append([int(x) for x in text.split("->")][::-1] if text else [])
            k += 2
        blocks.append(paths)
    return blocks


def parallel_map(f, items, workers=4):
    with ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(f, items))


def walk_value(criterion, rows, graph, dwell, source, t_last, weights=None):
    """The walk's value under the criterion, or raises AssertionError when
    the rows are no walk of the graph from the source: an edge missing at
    its time, a time going back, a wait beyond a dwell bound."""
    assert len(rows) > 0, "empty walk"
    lightest = {}
    for u, v, t, w in graph.edges:
        key = (u, v, t)
        lightest[key] = min(w, lightest.get(key, w))
    assert rows[0][0] == source, f"walk starts at {rows[0][0]}, not the source {source}"
    weight = 0
    waiting = 0
    for k, (u, v, t) in enumerate(rows):
        assert (u, v, t) in lightest, f"no edge {u}->{v} at time {t}"
        weight += lightest[(u, v, t)]
        if k > 0:
            pu, pv, pt = rows[k - 1]
            assert pv == u, f"step {k} leaves {u}, but step {k - 1} ended at {pv}"
            assert t >= pt, f"time goes back from {pt} to {t}"
            if u != source:
                assert t - pt <= dwell[u], f"waits {t - pt} at {u}, bound {dwell[u]}"
            if u < graph.original_V:
                waiting += t - pt
    arrival = rows[-1][2]
    departure = rows[0][2]
    hops = len(rows)
    if criterion == "foremost":
        return arrival
    if criterion == "reverse":
        return departure
    if criterion == "fastest":
        return arrival - departure
    if criterion == "hopcount":
        return hops
    if criterion == "cheapest":
        return weight
    if criterion == "minwait":
        return waiting
    c = {name: weights.get(name, 0) for name in CLI_WEIGHT_OPTION}
    return (c["foremost"] * arrival + c["fastest"] * (arrival - departure)
            - c["reverse"] * departure + c["weight"] * weight + c["hopcount"] * hops
            + c["waiting"] * waiting)


def seeded(seed):
    return random.Random(seed)
