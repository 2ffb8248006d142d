// Graph.from_arrays: numpy integer arrays of tails, heads, times and weights
// into the library's graph, each array read once where it lies.
#pragma once

#include <pybind11/numpy.h>

#include "python/graph_handle.h"

// u, v, t and w (w may be None: every weight 1) are one-dimensional,
// C-contiguous integer arrays of one length; num_vertices < 0 takes the
// largest vertex + 1. Raises ValueError naming the first bad entry.
GraphPointer graph_from_arrays(const pybind11::array& u, const pybind11::array& v,
                               const pybind11::array& t, const pybind11::object& w,
                               long long num_vertices);
