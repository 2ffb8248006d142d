// Parsing temporal edge lists as published (SNAP, KONECT, SocioPatterns,
// csv) into renumbered edges, ready to be written in lindrak's edge-list
// format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/import_ids.h"

enum class FloatTimes { error, floor, round };

// How the lines of the input are read.
struct ImportFormat {
  bool csv = false;  // fields split at `delimiter`; otherwise at runs of spaces and tabs
  char delimiter = ',';
  // The column of each role, counted from 0; w is -1 when there is none.
  int u = 0, v = 1, t = 2, w = -1;
  bool weight_optional = false;  // a line may end before its w column (weight 1)
  bool header_line = false;      // the first line that is not a comment is skipped
  bool weights_one = false;      // ignore any w column
  bool symmetric = false;        // every non-loop edge in both directions
  bool rebase_time = false;      // subtract the smallest time
  FloatTimes float_times = FloatTimes::error;
};

// The format called `name` (snap, konect, sociopatterns, csv); throws a
// command-line Error for any other name.
ImportFormat format_named(const std::string& name);
// Sets the column roles from a list such as "u,v,_,t,w"; every role but w
// exactly once, w at most once, `_` any number of times. Throws a
// command-line Error.
void set_columns(ImportFormat& format, const std::string& roles);

struct ImportedEdge {
  std::int32_t u, v, t, w;  // t as stored: the time minus time_base()
};

// How the numbers of a vertex column run, to tell a time column read as
// one: times rise through a file and look like Unix times, ids do not.
struct ColumnShape {
  bool rising = true;          // every token a number, none below the one before
  std::int64_t rises = 0;      // tokens above the one before
  std::int64_t unix_like = 0;  // tokens that read as a Unix time of 2000 to 2099
  std::uint64_t example = 0;   // one of them
  std::uint64_t last = 0;
};

class EdgeImporter {
 public:
  static constexpr int max_columns = 64;  // that --columns may name
  // A longer line is an error: a file without line ends (binary data, one
  // huge record) would otherwise be held whole in memory.
  static constexpr std::size_t max_line_bytes = 1 << 20;

  // `name` is the input's name for messages; with `keep_tokens` the vertex
  // tokens are kept for an id map.
  EdgeImporter(const ImportFormat& format, const std::string& name, bool keep_tokens);

  // The next piece of the text, cut anywhere. Throws Error at a bad line.
  void feed(const char* data, std::size_t size);
  // The end of the text. Throws Error when it held no edge.
  void finish();

  long long lines() const { return line_; }
  std::int64_t vertex_count() const { return ids_.size(); }
  // Edges to write: with --symmetric, two for each non-loop edge read.
  std::int64_t edge_count() const { return edges_out_; }
  const VertexIds& ids() const { return ids_; }
  // The tail (0) or head (1) column's shape.
  const ColumnShape& shape(int column) const { return shapes_[column]; }
  // Whether the times as read never went back.
  bool times_in_order() const { return sorted_; }
  bool symmetric() const { return format_.symmetric; }

  std::size_t stored_edges() const { return stored_; }
  const ImportedEdge& edge(std::size_t i) const { return chunks_[i >> chunk_bits][i & chunk_mask]; }
  // What to add to a stored time to get the time to write.
  std::int64_t time_shift() const;
  // The stored edges in order of time, ties in input order, as the index of
  // each in the low 32 bits of an entry; empty when the input was in that
  // order already.
  std::vector<std::uint64_t> time_order() const;

 private:
  struct Field {
    const char* begin;
    const char* end;
  };
  // Edges parsed but not yet given vertex numbers: resolving a batch at
  // once lets the lookups of its tokens overlap instead of waiting on each
  // cache miss in turn. The tokens point into the text being fed.
  struct Token {
    const char* text;
    std::uint32_t size;
    bool is_number;
    std::uint64_t number;
  };
  struct Pending {
    Token u, v;
    ImportedEdge edge;  // with time and weight
    long long line;
  };
  static constexpr std::size_t batch_size = 256;
  static constexpr int chunk_bits = 20;
  static constexpr std::size_t chunk_mask = (std::size_t{1} << chunk_bits) - 1;

  void parse_line(const char* begin, const char* end);
  [[noreturn]] void refuse_long_line() const;
  void refuse_long_carry();
  int split_blanks(const char* p, const char* end, Field* fields);
  int split_delimited(const char* p, const char* end, Field* fields);
  int count_columns(const char* begin, const char* end);
  std::int64_t time_of(const Field& f);
  std::int32_t weight_of(const Field& f);
  Token token_of(const Field& f, const char* role);
  std::int64_t vertex_of(const Token& t, long long line);
  std::int32_t stored_time(std::int64_t t, const Field& f);
  void add(const ImportedEdge& e);
  static void note_shape(ColumnShape& shape, const Token& t);
  void resolve_pending();
  [[noreturn]] void fail(const std::string& what) const;

  ImportFormat format_;
  std::string name_;
  int needed_;       // columns every line must have
  int last_column_;  // the last column read
  VertexIds ids_;
  long long line_ = 0;
  bool header_pending_;
  std::string carry_;                 // a line cut by the end of a piece
  Field fields_[max_columns] = {};      // of the line being parsed
  std::vector<std::string> unquoted_;  // csv fields that held doubled quotes
  bool scratch_used_ = false;          // by the line being parsed

  std::vector<Pending> pending_;
  ColumnShape shapes_[2];

  std::vector<std::unique_ptr<ImportedEdge[]>> chunks_;
  std::size_t stored_ = 0;
  std::int64_t edges_out_ = 0;
  bool sorted_ = true;
  std::int32_t last_stored_t_ = 0;
  std::int64_t time_base_ = 0;  // the first time with --rebase-time, else 0
  std::int64_t t_min_ = 0, t_max_ = 0;
};
