// The header of an edge list: vertex count, edge count, original vertex
// count, read by one function for every use of an edge file.
#pragma once

class Scanner;

struct EdgeListHeader {
  int V = 0;
  int E = 0;
  int original_V = 0;
};

enum class HeaderUse {
  graph,        // the whole header, each number within its rules
  source_list,  // only a vertex count to draw from, and an edge count
};

// Reads the header at the start of `in`; throws Error naming the number.
EdgeListHeader read_edge_list_header(Scanner& in, HeaderUse use);
