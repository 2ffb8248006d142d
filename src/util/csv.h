// Comma-separated values as pandas and the usual tools read them: a field
// holding a comma, a quote or a line break is quoted, quotes doubled.
#pragma once

#include <istream>
#include <string>
#include <vector>

std::string csv_field(const std::string& text);

// Reads the next record, quoted line breaks included; false at the end.
// `line` counts the lines read so far, for messages.
bool read_csv_record(std::istream& in, std::vector<std::string>& fields, long& line);
