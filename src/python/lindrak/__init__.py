"""Walks in temporal graphs: lindrak's searches from Python.

A temporal graph is a list of edges ``(u, v, t, w)``: tail, head, time step
and weight. Traversing an edge takes no time; between arriving at a vertex
and leaving it a walk may wait at most the vertex's dwell bound (the source
has none). For every source, a search finds each vertex's optimal walk value
under one criterion, exactly as the ``lindrak`` command does: the module
calls the same library.

    >>> import lindrak
    >>> g = lindrak.read_edges("examples/edgelist_small.txt")
    >>> r = g.search("foremost", sources=[0, 1, 2], dwell=3)
    >>> r.values[0]            # earliest arrival at every input vertex
    >>> per_source, values = r.to_pandas()

Graphs come from :func:`read_edges` (lindrak's edge-list file),
:meth:`Graph.from_arrays` (numpy arrays) or :func:`import_file` (published
data sets: SNAP, KONECT, SocioPatterns, csv; plain or compressed). Searches
are :meth:`Graph.search`; results are :class:`SearchResult`. A bad file
raises :class:`InputError`, which names the file and line.
"""

import collections.abc
import operator
import os

import numpy as np

from . import _lindrak

__all__ = [
    "CRITERIA",
    "WEIGHT_NAMES",
    "Graph",
    "InputError",
    "SearchResult",
    "import_file",
    "read_edges",
]

#: The criteria :meth:`Graph.search` takes: the six of ``lindrak -a`` and the
#: weighted linear combination of ``lindrak --linear``.
CRITERIA = ("foremost", "fastest", "reverse", "hopcount", "cheapest", "minwait", "linear")

#: The weights of the linear combination, in the order of ``lindrak -u ... -z``
#: (``--foremost``, ``--reverse``, ``--fastest``, ``--weight``, ``--hopcount``,
#: ``--waiting``).
WEIGHT_NAMES = ("foremost", "reverse", "fastest", "weight", "hopcount", "waiting")

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
_INT64_MIN, _INT64_MAX = -(2**63), 2**63 - 1
_MAX_THREADS = 1024


class InputError(ValueError):
    """A file or input that lindrak cannot use.

    Raised for a malformed edge list or data set, and for edge costs that a
    criterion cannot add up exactly (negative or beyond 32 bits). ``str(e)``
    is the command line's message, ``FILE:LINE: what``.

    Attributes:
        file: the file concerned, or None (a graph built from arrays).
        line: the line in that file, or None when no line applies.
        reason: what is wrong, without the place.
    """

    def __init__(self, message, file=None, line=None, reason=None):
        super().__init__(message)
        self.file = file
        self.line = line
        self.reason = message if reason is None else reason


def _is_int(x):
    """Whether x is an integer scalar (bool is not one here)."""
    return isinstance(x, (int, np.integer)) and not isinstance(x, (bool, np.bool_))


def _int_scalar(name, x, lo, hi):
    """x as a Python int in [lo, hi]; TypeError for a non-integer."""
    if not _is_int(x):
        raise TypeError(f"{name} must be an integer, not {type(x).__name__}")
    x = operator.index(x)
    if not lo <= x <= hi:
        raise ValueError(f"{name} = {x} is outside {lo} to {hi}")
    return x


def _int_array(name, a):
    """a as a one-dimensional, C-contiguous numpy integer array (no copy
    when it is one already)."""
    if isinstance(a, (str, bytes)):
        raise TypeError(f"{name} must be an array of integers, not {type(a).__name__}")
    arr = np.asarray(a)
    if arr.size == 0 and not isinstance(a, np.ndarray):
        arr = arr.astype(np.int64)
    if arr.dtype.kind not in "iu":
        raise TypeError(f"{name} must hold integers, not {arr.dtype}")
    if arr.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {arr.shape}")
    return np.ascontiguousarray(arr)


def _check_bool(name, x):
    """x as a bool; TypeError for anything but True or False."""
    if not isinstance(x, (bool, np.bool_)):
        raise TypeError(f"{name} must be True or False, not {type(x).__name__}")
    return bool(x)


def _existing_file(path):
    """The path as text, after opening it once so that a missing or
    unreadable file raises the OSError Python code expects."""
    path = os.fspath(path)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    if path != "-":
        with open(path, "rb"):
            pass
    return path


class SearchResult:
    """The results of :meth:`Graph.search`, one row per source.

    Attributes:
        criterion: the criterion searched.
        weights: the linear combination's weights as a dict, or None.
        sources: int64 array, the sources in the order searched.
        values: int64 array of shape (len(sources), graph.num_input_vertices):
            each input vertex's optimal value from each source, as
            ``lindrak --print`` prints it (earliest arrival, shortest span,
            latest departure, fewest edges, least weight, least waiting, or
            the linear combination). Where ``reached`` is False the entry
            holds the command line's unreached mark (2147483647, or
            -2147483647 for ``reverse``): use ``reached``, or
            :meth:`masked_values`.
        reached: bool array of the same shape: whether a walk reaches the
            vertex.
        visited: int64 array, per source the input vertices reached (the
            source included when a walk returns to it).
        search_seconds: float64 array, per source the time of the search
            proper, measured as the command line measures it.
        walks: with ``walks=True``, per source a dict that maps each reached
            input vertex but the source to its walk: an int64 array of
            ``(tail, head, time)`` rows, from the source forwards (the walk
            ``lindrak -p`` rebuilds). None otherwise.
    """

    def __init__(self, criterion, weights, sources, values, reached, visited,
                 search_seconds, walks):
        self.criterion = criterion
        self.weights = weights
        self.sources = sources
        self.values = values
        self.reached = reached
        self.visited = visited
        self.search_seconds = search_seconds
        self.walks = walks

    def __len__(self):
        """The number of sources."""
        return len(self.sources)

    def __repr__(self):
        return (f"<lindrak.SearchResult: {self.criterion}, {len(self.sources)} sources, "
                f"{self.values.shape[1]} input vertices>")

    def masked_values(self):
        """The values as a numpy masked array, unreached entries masked."""
        return np.ma.MaskedArray(self.values, mask=~self.reached)

    def to_pandas(self):
        """The results as two pandas DataFrames: ``(per_source, values)``.

        ``per_source`` has one row per source: ``criterion``, ``index`` (its
        position in the sources, from 0), ``source``, ``visited`` and
        ``search_seconds``. ``values`` is the long table of
        ``lindrak --values``, one row per source and input vertex:
        ``index``, ``source``, ``vertex`` and ``value``, a nullable Int64
        column that is <NA> where the vertex is not reached.

        Needs pandas (Debian: python3-pandas); raises ImportError without it.
        """
        try:
            import pandas as pd
        except ImportError as e:
            raise ImportError("SearchResult.to_pandas needs pandas "
                              "(on Debian: apt-get install python3-pandas)") from e
        n, m = self.values.shape
        index = np.arange(n, dtype=np.int64)
        per_source = pd.DataFrame({
            "criterion": pd.Series([self.criterion] * n, dtype=object),
            "index": index,
            "source": self.sources,
            "visited": self.visited,
            "search_seconds": self.search_seconds,
        })
        values = pd.DataFrame({
            "index": np.repeat(index, m),
            "source": np.repeat(self.sources, m),
            "vertex": np.tile(np.arange(m, dtype=np.int64), n),
            "value": pd.arrays.IntegerArray(self.values.reshape(-1).copy(),
                                            ~self.reached.reshape(-1)),
        })
        return per_source, values


class Graph:
    """A temporal graph, read once and searched any number of times.

    Make one with :func:`read_edges`, :meth:`Graph.from_arrays` or
    :func:`import_file`. Vertices are 0 to ``num_vertices - 1``; the first
    ``num_input_vertices`` of them are the input's own, the rest auxiliary
    (an edge list's header ``V E original_V`` may declare some): auxiliary
    vertices have no dwell bound from a scalar ``dwell``, no waiting cost and
    no value column.

    A graph is only read by searches, but each search sets its criterion's
    edge costs, dwell bounds and sources on it, so searches of one graph
    started from several Python threads take turns; ``threads=`` runs the
    sources of one search side by side.
    """

    __slots__ = ("_graph",)

    def __init__(self, *args, **kwargs):
        raise TypeError("make a Graph with lindrak.read_edges, lindrak.import_file "
                        "or lindrak.Graph.from_arrays")

    @classmethod
    def _wrap(cls, handle):
        """A Graph around the library's graph."""
        g = object.__new__(cls)
        g._graph = handle
        return g

    @classmethod
    def from_arrays(cls, u, v, t, w=None, num_vertices=None):
        """A graph from numpy integer arrays of tails, heads and times.

        Args:
            u, v, t: tails, heads and times, one entry per edge (any integer
                dtype, or sequences of ints). The edges may come in any order
                of time: they are sorted by time stably, so that edges of one
                time keep their order, as lindrak-import sorts.
            w: weights, one per edge; None gives every edge weight 1.
            num_vertices: the number of vertices (all of them input
                vertices); None takes the largest vertex + 1.

        The arrays are read once where they lie (no copy of an int array
        that is contiguous already) into the library's layouts.

        Raises:
            TypeError: an array that does not hold integers.
            ValueError: arrays of different lengths or not one-dimensional,
                no edge, a vertex below 0 or not below ``num_vertices``, a
                time or weight beyond 32 bits, or a time of 2147483647 (the
                mark of an unreached vertex).
        """
        arrays = [_int_array(name, a) for name, a in (("u", u), ("v", v), ("t", t))]
        if w is not None:
            arrays.append(_int_array("w", w))
        lengths = {len(a) for a in arrays}
        if len(lengths) != 1:
            raise ValueError("u, v, t and w must have one length, not "
                             + ", ".join(str(len(a)) for a in arrays))
        n = -1 if num_vertices is None else _int_scalar("num_vertices", num_vertices, 1, _INT32_MAX)
        handle = _lindrak._from_arrays(arrays[0], arrays[1], arrays[2],
                                       arrays[3] if w is not None else None, n)
        return cls._wrap(handle)

    @property
    def num_vertices(self):
        """Vertices, auxiliary ones included (the edge list's V)."""
        return self._graph.num_vertices

    @property
    def num_input_vertices(self):
        """The input's own vertices, 0 to num_input_vertices - 1 (original_V)."""
        return self._graph.num_input_vertices

    @property
    def num_edges(self):
        """Edges (E)."""
        return self._graph.num_edges

    @property
    def t_start(self):
        """The time of the first edge."""
        return self._graph.t_start

    @property
    def t_last(self):
        """The time of the last edge."""
        return self._graph.t_last

    @property
    def num_time_steps(self):
        """The number of distinct edge times."""
        return self._graph.num_time_steps

    @property
    def path(self):
        """The file the graph was read from, or None for arrays."""
        return self._graph.name or None

    def __repr__(self):
        where = f" from {self.path!r}" if self.path else ""
        return (f"<lindrak.Graph{where}: {self.num_vertices} vertices, {self.num_edges} edges, "
                f"{self.num_time_steps} time steps from {self.t_start} to {self.t_last}>")

    def _sources(self, sources):
        """The sources as an int32 array, each checked to be a vertex."""
        if _is_int(sources):
            sources = [sources]
        s = _int_array("sources", sources)
        bad = np.flatnonzero((s < 0) | (s >= self.num_vertices))
        if bad.size:
            i = int(bad[0])
            raise ValueError(f"sources[{i}] = {s[i]} is not a vertex: the graph's vertices are "
                             f"0 to {self.num_vertices - 1}")
        return s.astype(np.int32)

    def _dwell(self, dwell):
        """None, one int64 bound, or an int64 array of one bound per vertex."""
        if dwell is None:
            return None
        if _is_int(dwell):
            return _int_scalar("dwell", dwell, _INT64_MIN, _INT64_MAX)
        d = _int_array("dwell", dwell)
        if len(d) != self.num_vertices:
            raise ValueError(f"dwell holds {len(d)} bounds but the graph has "
                             f"{self.num_vertices} vertices")
        if d.dtype == np.uint64 and len(d) and d.max() > np.uint64(_INT64_MAX):
            raise ValueError("dwell bounds must fit 64 signed bits")
        return np.ascontiguousarray(d, dtype=np.int64)

    @staticmethod
    def _weights(criterion, weights):
        """(weights as a dict of all six or None, the six in WEIGHT_NAMES order)."""
        if criterion != "linear":
            if weights is not None:
                raise ValueError(f"weights apply to the 'linear' criterion only, not {criterion!r}")
            return None, (0,) * 6
        if weights is None:
            raise ValueError("the 'linear' criterion needs weights, a mapping such as "
                             "{'foremost': 1, 'hopcount': 1}; the names are "
                             + ", ".join(WEIGHT_NAMES))
        if not isinstance(weights, collections.abc.Mapping):
            raise TypeError(f"weights must be a mapping of names to ints, not "
                            f"{type(weights).__name__}")
        unknown = [k for k in weights if k not in WEIGHT_NAMES]
        if unknown:
            raise ValueError(f"unknown weight {unknown[0]!r}; the weights are "
                             + ", ".join(WEIGHT_NAMES))
        full = {name: _int_scalar(f"weights[{name!r}]", weights.get(name, 0), _INT32_MIN, _INT32_MAX)
                for name in WEIGHT_NAMES}
        return full, tuple(full[name] for name in WEIGHT_NAMES)

    def search(self, criterion, sources, dwell=None, weights=None, threads=1, walks=False,
               strict=False, time_from=None, time_until=None):
        """Each input vertex's optimal walk value from every source.

        The values are those ``lindrak --print`` prints for the same graph,
        criterion, dwell bounds and sources: the module runs the same
        library, and several sources on the same ordered engine as
        ``lindrak -j``.

        Args:
            criterion: ``"foremost"`` (earliest arrival), ``"fastest"``
                (shortest span from departure to arrival), ``"reverse"``
                (latest departure), ``"hopcount"`` (fewest edges),
                ``"cheapest"`` (least weight), ``"minwait"`` (least waiting)
                or ``"linear"`` (a weighted sum of them, see ``weights``).
            sources: a vertex, or a sequence or array of vertices (0 to
                num_vertices - 1), searched in this order; repeats allowed.
            dwell: the longest wait at a vertex. None: no bound. An int: that
                bound at every input vertex, none at auxiliary ones (as
                ``lindrak -b``). An integer array of one bound per vertex,
                auxiliary ones included (as ``lindrak -n FILE``).
            weights: for ``"linear"`` only, a mapping from the names in
                WEIGHT_NAMES (``foremost``, ``reverse``, ``fastest``,
                ``weight``, ``hopcount``, ``waiting``) to 32-bit ints; names
                left out weigh 0.
            threads: sources searched at once (1 to 1024, 0 for one per
                core); the results are the same with any number.
            walks: also rebuild the walk to every reached vertex (as
                ``lindrak -p``), returned in ``SearchResult.walks``.
            strict: only strict walks, whose next edge is strictly later
                than the last (as ``lindrak --strict``).
            time_from, time_until: only the edges with time_from <= t <=
                time_until take part (as ``lindrak --from``/``--until``);
                None leaves that end open.

        Returns:
            SearchResult: values, reached, visited and search_seconds per
            source (and walks).

        The GIL is released while the sources are searched. Ctrl-C (or any
        signal whose handler raises) stops the search after the source
        that is running and raises KeyboardInterrupt; nothing is returned.

        Raises:
            TypeError: an argument of the wrong type.
            ValueError: an unknown criterion or weight, a source that is no
                vertex, dwell bounds that do not match the vertices, weights
                with another criterion than ``"linear"``, threads outside
                0 to 1024, time_from above time_until or either beyond 32
                bits.
            InputError: edge costs that the criterion cannot add up exactly
                (a negative weight for ``"cheapest"``, a linear combination
                beyond 32 bits).
        """
        if not isinstance(criterion, str):
            raise TypeError(f"criterion must be a str, not {type(criterion).__name__}")
        if criterion not in CRITERIA:
            raise ValueError(f"unknown criterion {criterion!r}; the criteria are "
                             + ", ".join(CRITERIA))
        weight_dict, weight_tuple = self._weights(criterion, weights)
        s = self._sources(sources)
        d = self._dwell(dwell)
        threads = _int_scalar("threads", threads, 0, _MAX_THREADS)
        walks = _check_bool("walks", walks)
        strict = _check_bool("strict", strict)
        lo = _INT32_MIN if time_from is None else _int_scalar("time_from", time_from, _INT32_MIN, _INT32_MAX)
        hi = _INT32_MAX if time_until is None else _int_scalar("time_until", time_until, _INT32_MIN, _INT32_MAX)
        if lo > hi:
            raise ValueError(f"time_from = {lo} is above time_until = {hi}")
        window = (time_from is not None, lo, time_until is not None, hi)
        out = _lindrak._search(self._graph, criterion, weight_tuple, s, d, threads, walks,
                               strict, window)
        return SearchResult(criterion, weight_dict, s.astype(np.int64), out["values"],
                            out["reached"], out["visited"], out["search_seconds"], out["walks"])


def read_edges(path):
    """Reads an edge-list file, as ``lindrak -e FILE`` does.

    The file holds the header ``V E original_V`` and then E edges
    ``u v t w``, sorted by time (see the README, "File formats"). Published
    data sets in other layouts go through :func:`import_file`.

    Raises:
        OSError: the file cannot be opened (FileNotFoundError, ...).
        InputError: the file is not a valid edge list; the message is the
            command line's, with file and line.
    """
    return Graph._wrap(_lindrak._read_edges(_existing_file(path)))


_FORMATS = ("snap", "konect", "sociopatterns", "csv")
_FLOAT_TIMES = ("error", "floor", "round")


def _text_choice(name, value, choices):
    """value, checked to be a str among choices."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if value not in choices:
        raise ValueError(f"{name} = {value!r}; it is one of " + ", ".join(choices))
    return value


def import_file(path, format="snap", *, columns=None, delimiter=None, header=False,
                member=None, symmetric=False, weights="file", rebase_time=False,
                float_times="error"):
    """Imports a temporal network as published, as ``lindrak-import`` does.

    The input is a file (or ``"-"`` for standard input): plain text, gzip,
    bzip2 or xz, or a zip or tar archive. Lines that start with ``#`` or
    ``%`` and blank lines are skipped. Vertex ids may be any tokens; they
    become 0 to V - 1 in order of first appearance (tail before head).
    The edges are sorted by time, equal times in input order.

    Args:
        format: ``"snap"`` (``u v t [w]``), ``"konect"`` (``u v w t``),
            ``"sociopatterns"`` (``t i j``) or ``"csv"`` (``u,v,t[,w]``).
        columns: the role of each column instead, as ``"u,v,_,t"`` or a
            sequence such as ``("u", "v", "_", "t")`` (``_`` skips one).
        delimiter: the csv field delimiter (format ``"csv"`` only): one
            character, or ``"tab"``.
        header: skip the first line that is not a comment.
        member: the file to read in an archive of several.
        symmetric: each non-loop edge in both directions (contact data).
        weights: ``"file"`` (the w column, 1 without one) or ``"one"``.
        rebase_time: subtract the smallest time from every time.
        float_times: ``"error"``, ``"floor"`` or ``"round"`` for non-integer
            times.

    Returns:
        (Graph, ids): the graph, and a numpy object array of str whose entry
        i is vertex i's token in the input (``lindrak-import --idmap``).

    Raises:
        OSError: the file cannot be opened.
        InputError: a bad line (with file and line), or no edge at all.
        TypeError, ValueError: a bad argument.
    """
    path = _existing_file(path)
    format = _text_choice("format", format, _FORMATS)
    if columns is None:
        columns = ""
    elif not isinstance(columns, str):
        columns = list(columns)
        if not all(isinstance(c, str) for c in columns):
            raise TypeError("columns must be a str such as 'u,v,_,t' or a sequence of str")
        columns = ",".join(columns)
    if delimiter is None:
        delimiter = ""
    else:
        if not isinstance(delimiter, str):
            raise TypeError(f"delimiter must be a str, not {type(delimiter).__name__}")
        if format != "csv":
            raise ValueError("delimiter applies to format='csv' only")
        delimiter = "\t" if delimiter in ("tab", "\\t") else delimiter
        if len(delimiter) != 1 or delimiter in '"\n\r':
            raise ValueError(f"delimiter {delimiter!r} is not one character (or 'tab')")
    if member is None:
        member = ""
    elif not isinstance(member, str):
        raise TypeError(f"member must be a str, not {type(member).__name__}")
    weights = _text_choice("weights", weights, ("file", "one"))
    float_times = _text_choice("float_times", float_times, _FLOAT_TIMES)
    handle, ids = _lindrak._import_file(
        path, format, columns, delimiter, member, _check_bool("header", header),
        _check_bool("symmetric", symmetric), weights == "one",
        _check_bool("rebase_time", rebase_time), float_times)
    id_array = np.empty(len(ids), dtype=object)
    id_array[:] = ids
    return Graph._wrap(handle), id_array
