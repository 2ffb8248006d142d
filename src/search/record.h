// Reach record: (value, vertex left from, time that vertex was reached).
// The value is an arrival step or a cost, as the search keeps it.
#pragma once

#include <tuple>

using Record = std::tuple<int, int, int>;
inline int& record_value(Record& r) { return std::get<0>(r); }
inline int record_value(const Record& r) { return std::get<0>(r); }
inline int record_from(const Record& r) { return std::get<1>(r); }
inline int record_from_time(const Record& r) { return std::get<2>(r); }
