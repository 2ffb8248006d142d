// Archives and gzip data built in memory, for the tests of damaged and
// ambiguous inputs.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testutil {

using Members = std::vector<std::pair<std::string, std::string>>;  // path, content

// A tar, or a zip whose members are stored as they are (so that a byte of
// a member's text can be altered in place).
std::string tar_of(const Members& members);
std::string stored_zip_of(const Members& members);
// gzip data with its header, deflated text and trailer (CRC-32, length).
std::string gzip_of(const std::string& text);

}  // namespace testutil
