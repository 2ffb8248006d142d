// A rebuilt walk with the time of each edge, from the source forwards: the
// form a walk is written in for analysis (lindrak --walks, the Python module).
#pragma once

#include <vector>

class Workspace;

struct WalkStep {
  int tail;
  int head;
  int time;  // when the edge tail -> head is taken
};

// The walk Workspace::pathing rebuilds to `target` from `source`, vertex for
// vertex, after a run of `w` from `source` with records (-p): its edges from
// the source forwards, each with the time it is taken. Empty when pathing's
// walk is (an unreached target). Where pathing's chain stops before the
// source (records that lead round in a circle, or none that continue), the
// steps begin at the vertex where it stopped.
void timed_walk(const Workspace& w, int target, int source, std::vector<WalkStep>& out);
