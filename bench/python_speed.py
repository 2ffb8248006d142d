"""The Python module beside the command line on one graph: read-in
(read_edges, from_arrays sorted and shuffled) and the search time per
source of each criterion, least of several alternating rounds.

    python3 bench/python_speed.py LINDRAK EDGEFILE SOURCES [CRITERION...]

LINDRAK is the command line's binary; the lindrak module is imported from
PYTHONPATH. ROUNDS (default 3) sets the rounds.
"""

import os
import subprocess
import sys
import time

import numpy as np

import lindrak


def report_field(out, k):
    """Field k (from 1) of the report line, the last line of a run."""
    return float(out.strip().splitlines()[-1].split(",")[k - 1])


def cli_run(binary, args):
    p = subprocess.run([binary] + args + ["--quiet"], capture_output=True, text=True, check=True)
    return p.stdout


def timed(f):
    start = time.perf_counter()
    value = f()
    return time.perf_counter() - start, value


def main():
    binary, graph_path, sources_path = sys.argv[1:4]
    criteria = sys.argv[4:] or ["foremost", "fastest", "cheapest"]
    rounds = int(os.environ.get("ROUNDS", "3"))

    read_cli, read_module, arrays_sorted, arrays_shuffled = [], [], [], []
    with open(graph_path) as f:
        V = int(f.readline().split()[0])
    numbers = np.fromfile(graph_path, sep=" ", dtype=np.int64)[3:].reshape(-1, 4)
    u, v, t, w = (np.ascontiguousarray(numbers[:, k]) for k in range(4))
    del numbers
    perm = np.random.default_rng(1).permutation(len(t))
    shuffled = [a[perm] for a in (u, v, t, w)]
    g = None
    for _ in range(rounds):
        read_cli.append(report_field(cli_run(binary, ["-e", graph_path, "-a", "foremost", "-s", "0"]), 10))
        g = None
        seconds, g = timed(lambda: lindrak.read_edges(graph_path))
        read_module.append(seconds)
        g = None
        arrays_sorted.append(timed(lambda: lindrak.Graph.from_arrays(u, v, t, w, num_vertices=V))[0])
        arrays_shuffled.append(timed(lambda: lindrak.Graph.from_arrays(*shuffled, num_vertices=V))[0])
    del shuffled
    print(f"edges: {len(t)}, rounds: {rounds} (least of each)")
    print(f"read-in: lindrak -e (readin_s) {min(read_cli):.3f} s, read_edges {min(read_module):.3f} s, "
          f"from_arrays sorted {min(arrays_sorted):.3f} s, shuffled {min(arrays_shuffled):.3f} s")

    g = lindrak.read_edges(graph_path)
    with open(sources_path) as f:
        sources = [int(x) % V for x in f.read().split()]
    print(f"search time per source, {len(sources)} sources:")
    print("criterion,cli_s,module_s,module/cli")
    for criterion in criteria:
        cli, module = [], []
        g.search(criterion, sources[:1])  # costs prepared outside the rounds
        for _ in range(rounds):
            cli.append(report_field(cli_run(binary, ["-e", graph_path, "-a", criterion,
                                                     "-f", sources_path]), 23))
            module.append(float(np.mean(g.search(criterion, sources).search_seconds)))
        print(f"{criterion},{min(cli):.6f},{min(module):.6f},{min(module) / min(cli):.3f}")


if __name__ == "__main__":
    main()
