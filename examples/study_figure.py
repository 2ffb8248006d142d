#!/usr/bin/python3
"""The figure of a study: the fraction of vertices reached against the dwell
bound, one line per criterion (the median over the sources) with a band from
the lower to the upper quartile, one panel per network.

    examples/study_figure.py -o reach.png college.csv email.csv

Reads per-source files (lindrak --per-source): of a sweep, or of separate runs
(each row names its criterion and bound, so any set of runs can be drawn, the
files in any order). Needs Debian's python3-pandas and python3-matplotlib
(scripts/setup.sh python3-pandas python3-matplotlib). --table FILE also writes
the numbers drawn, one row per network, criterion and bound.
"""
import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display needed
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402

UNBOUNDED = 2147483647  # the report's beta for no bound
MARKERS = "osD^vP*X"
DODGE = 0.04  # of the distance between two bounds
WEIGHTS = ["c_foremost", "c_reverse", "c_fastest", "c_weight", "c_hopcount", "c_waiting"]


def criterion_label(row):
    """The criterion's name; a linear combination with its weights."""
    if row["criterion"] != "linear":
        return row["criterion"]
    return "linear(" + ",".join(str(int(row[w])) for w in WEIGHTS) + ")"


def bound_label(beta, node_file):
    """How a bound shows on the axis: a --node file by its name."""
    if isinstance(node_file, str) and node_file:
        return os.path.basename(node_file)
    return "inf" if beta == UNBOUNDED else str(beta)


def read_runs(paths):
    frames = [pd.read_csv(p, dtype={"node_file": str}, keep_default_na=False,
                          na_values={"search_s": [""]}) for p in paths]
    rows = pd.concat(frames, ignore_index=True)
    if rows.empty:
        sys.exit("study_figure.py: the files hold no rows")
    rows["network"] = rows["edge_file"].map(lambda e: os.path.basename(str(e)))
    rows["label"] = rows.apply(criterion_label, axis=1)
    rows["fraction"] = rows["visited"] / rows["original_V"]
    return rows


def quartiles(rows):
    """Median and quartiles of the fraction reached over the sources of each
    network, criterion and bound (pandas' linear interpolation)."""
    groups = rows.groupby(["network", "label", "beta", "node_file"])["fraction"]
    table = groups.quantile([0.25, 0.5, 0.75]).unstack()
    table.columns = ["q1", "median", "q3"]
    table["sources"] = groups.size()
    return table.reset_index()


def draw(table, out):
    networks = sorted(table["network"].unique())
    fig, axes = plt.subplots(1, len(networks), figsize=(5.2 * len(networks), 4), squeeze=False,
                             sharey=True)
    for ax, network in zip(axes[0], networks):
        part = table[table["network"] == network]
        # The bounds as evenly spaced categories in increasing order: 0 and
        # no bound both have a place, which a log axis would not give them.
        bounds = part[["beta", "node_file"]].drop_duplicates().sort_values(["node_file", "beta"])
        labels = [bound_label(b, n) for b, n in zip(bounds["beta"], bounds["node_file"])]
        position = {label: i for i, label in enumerate(labels)}
        criteria = sorted(part["label"].unique())
        for i, criterion in enumerate(criteria):
            line = part[part["label"] == criterion].copy()
            line["x"] = [position[bound_label(b, n)] for b, n in zip(line["beta"], line["node_file"])]
            line = line.sort_values("x")
            # Every criterion optimises over the same walks, so their reach
            # often coincides: a small shift each keeps every line in sight.
            x = line["x"] + DODGE * (i - (len(criteria) - 1) / 2)
            drawn = ax.plot(x, line["median"], marker=MARKERS[i % len(MARKERS)], label=criterion)
            ax.fill_between(x, line["q1"], line["q3"], color=drawn[0].get_color(), alpha=0.12,
                            linewidth=0)
        ax.set_xticks(range(len(labels)))
        ax.set_xticklabels(labels)
        ax.set_xlabel("dwell bound")
        ax.set_title(network)
        ax.set_ylim(0, 1.02)
        ax.grid(alpha=0.3)
    axes[0][0].set_ylabel("fraction of vertices reached")
    axes[0][-1].legend(title="criterion (median, quartiles)", fontsize="small")
    fig.tight_layout()
    fig.savefig(out, dpi=120)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="+", help="per-source files (lindrak --per-source)")
    parser.add_argument("-o", "--output", required=True, help="the figure (PNG, PDF or SVG)")
    parser.add_argument("--table", help="also write the numbers drawn as CSV")
    args = parser.parse_args()
    table = quartiles(read_runs(args.files))
    if args.table:
        table.to_csv(args.table, index=False)
    draw(table, args.output)


if __name__ == "__main__":
    main()
