// Writing an import: the edge list and the id map, into output files that
// are put in place only once both are complete (util/output_file.h).
#pragma once

#include <cstdint>
#include <vector>

#include "import/import_parse.h"
#include "util/output_file.h"

// Header "V E original_V", then "u v t w" lines in order of time.
// `order` is edges.time_order().
void write_edge_list(const EdgeImporter& edges, const std::vector<std::uint64_t>& order,
                     OutputFile& out);
// One line per vertex: its number and its token in the input.
void write_id_map(const EdgeImporter& edges, OutputFile& out);
