#!/usr/bin/env python3
"""A study in a page: how far walks reach, what the optimal ones are worth
and what each search costs, under every criterion at three dwell bounds, on
two networks.

    examples/study.py CollegeMsg.txt.gz email-Eu-core-temporal.txt.gz

Each NETWORK is a data set as published (SNAP's layout by default;
PATH:FORMAT names another, e.g. tij_SFHH.dat:sociopatterns). Prints one
pandas table and writes one matplotlib figure (--figure, default
study.png). Needs the lindrak module (scripts/build.sh; run with
PYTHONPATH=build/python) and python3-pandas and python3-matplotlib
(scripts/setup.sh python3-pandas python3-matplotlib).
"""

import argparse
import os

import matplotlib
import numpy as np
import pandas as pd

import lindrak

matplotlib.use("Agg")  # files only, no display needed
import matplotlib.pyplot as plt  # noqa: E402

# The linear combination studied beside the six criteria: span plus one
# per edge taken.
LINEAR = {"fastest": 1, "hopcount": 1}


def bound_text(b):
    return "none" if b is None else str(b)


def study(networks, bounds, n_sources, seed):
    rows = []
    rng = np.random.default_rng(seed)
    for spec in networks:
        path, _, fmt = spec.partition(":")
        g, ids = lindrak.import_file(path, fmt or "snap", rebase_time=True, weights="one")
        name = os.path.basename(path).split(".")[0]
        sources = rng.choice(g.num_input_vertices, min(n_sources, g.num_input_vertices),
                             replace=False)
        for criterion in lindrak.CRITERIA:
            for bound in bounds:
                r = g.search(criterion, sources, dwell=bound, threads=0,
                             weights=LINEAR if criterion == "linear" else None)
                per_source, _ = r.to_pandas()
                reached_values = r.masked_values()
                rows.append(per_source.assign(
                    network=name, bound=bound_text(bound),
                    reached=r.visited / g.num_input_vertices,
                    mean_value=reached_values.mean(axis=1).filled(np.nan)))
    return pd.concat(rows, ignore_index=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("networks", nargs=2, metavar="NETWORK")
    parser.add_argument("--bounds", default="3600,86400,none",
                        help="three dwell bounds in the data's time unit, 'none' for no bound "
                             "(default 3600,86400,none: an hour and a day in seconds)")
    parser.add_argument("--sources", type=int, default=50, help="sources per network")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--figure", default="study.png")
    args = parser.parse_args()
    bounds = [None if b == "none" else int(b) for b in args.bounds.split(",")]

    runs = study(args.networks, bounds, args.sources, args.seed)
    table = (runs.groupby(["network", "criterion", "bound"], sort=False)
             .agg(reached=("reached", "mean"), mean_value=("mean_value", "mean"),
                  search_ms=("search_seconds", lambda s: 1000 * s.mean()))
             .unstack("bound"))
    order = [bound_text(b) for b in bounds]
    table = table.reindex(columns=order, level="bound")
    with pd.option_context("display.width", 200, "display.max_columns", None,
                           "display.precision", 3):
        print(table)

    # Reach depends on the bound alone; what a criterion costs does not.
    fig, axes = plt.subplots(1, 2, figsize=(10, 4), sharey=True)
    for ax, (network, part) in zip(axes, runs.groupby("network", sort=False)):
        ms = part.groupby(["criterion", "bound"], sort=False)["search_seconds"].mean().unstack()
        (1000 * ms[order]).T.plot(ax=ax, marker="o", logy=True)
        share = part.groupby("bound", sort=False)["reached"].mean()[order]
        ax.set_title(f"{network} (reached: " + ", ".join(f"{x:.0%}" for x in share) + ")")
        ax.set_xlabel("dwell bound")
        ax.set_ylabel("search time per source (ms)")
        ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(args.figure, dpi=120)
    print(f"figure: {args.figure}")


if __name__ == "__main__":
    main()
