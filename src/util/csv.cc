/*
 * Quotes fields for writing and splits quoted text back into records, one character at a time with
 * a flag for being inside quotes.
 */
#include "util/csv.h"

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool read_csv_record(std::istream& in, std::vector<std::string>& fields, long& line) {
  fields.clear();
  int c = in.get();
  if (c == EOF) return false;
  ++line;
  std::string current;
  bool quoted = false;
  for (; c != EOF; c = in.get()) {
    if (quoted) {
      if (c == '"') {
        // Two quotes in a row inside quotes stand for one: "a""b" is read as a"b. Peeking leaves
        // the character after a closing quote for the next turn.
        if (in.peek() == '"') {
          current += '"';
          in.get();
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        current += static_cast<char>(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(current);
      current.clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r' || in.peek() != '\n') {
      current += static_cast<char>(c);
    }
  }
  // The last field ends without a comma, so a blank line gives one empty field.
  fields.push_back(current);
  return true;
}
