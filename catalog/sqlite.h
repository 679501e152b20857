// A thin hold on SQLite: a database handle and prepared statements that close
// themselves, and errors as exceptions with SQLite's own message.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace catalog::sql {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What is wrong with an SQLite file's length, "" when nothing: a file
// shorter than its header, or cut short or grown (the header's page count
// times its page size, when the header's count is current, against the
// file's length). A damaged page elsewhere shows when it is read.
std::string length_problem(const std::filesystem::path& file);

class Database {
 public:
  enum class Mode { ReadOnly, Immutable, Create };
  // ReadOnly opens an existing file and never writes it; Immutable as well,
  // for a file that nothing changes in place (it may be replaced by
  // renaming), read without locks or looking for journals; Create makes a
  // new file (or opens an empty one) for writing.
  Database(const std::filesystem::path& file, Mode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

  sqlite3* handle() const { return db_; }
  // Runs statements without results; throws Error.
  void execute(const std::string& sql);
  // The database's bytes, as its file would hold them (of an in-memory
  // database too); throws Error.
  std::string serialize() const;

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(const Database& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1; an empty optional binds NULL.
  Statement& bind(int i, double v);
  Statement& bind(int i, long long v);
  Statement& bind(int i, int v) { return bind(i, static_cast<long long>(v)); }
  Statement& bind(int i, std::string_view v);
  Statement& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
  Statement& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  Statement& bind(int i, const std::optional<double>& v);
  Statement& bind(int i, const std::optional<std::string>& v);
  Statement& bind_blob(int i, std::string_view bytes);
  // Steps once: true while there is a row; throws Error.
  bool step();
  // Steps to the end (a statement without results) and resets for reuse.
  void run();
  void reset();

  // Columns are numbered from 0.
  bool is_null(int i) const;
  // Whether the column holds a number (an integer or a real), not a text,
  // a blob or NULL.
  bool is_number(int i) const;
  double real(int i) const;
  long long integer(int i) const;
  std::string text(int i) const;
  // The text without a copy, valid until the next step.
  std::string_view text_view(int i) const;
  // A blob's bytes without a copy, valid until the next step.
  std::string_view blob_view(int i) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  void check(int rc, const char* what) const;
};

}  // namespace catalog::sql
