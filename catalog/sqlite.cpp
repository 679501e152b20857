/*
 * Checks a database file's length against its own header, and wraps SQLite's connection and
 * prepared statements in objects that release them. A Database opens the connection. Each
 * Statement borrows its raw handle, so the Database has to outlive its statements. Values go in
 * through bind, step moves to a row, and the column readers then look at that row until the next
 * step or reset. Failed SQLite calls become Error, with the message copied out of SQLite before
 * anything is freed.
 */
#include "catalog/sqlite.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace catalog::sql {

std::string length_problem(const std::filesystem::path& file) {
  unsigned char h[100] = {};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return "damaged SQLite file (shorter than its header)";
  const auto be32 = [&](int at) {
    return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) | (std::uint32_t{h[at + 2]} << 8) | h[at + 3];
  };
  // The size is two bytes, high byte first: 0x10 0x00 gives 4096. 65536 does not fit in them and
  // is stored as 1.
  const std::uint32_t page_size = h[16] == 0 && h[17] == 1 ? 65536u : (std::uint32_t{h[16]} << 8) | h[17];
  const std::uint32_t pages = be32(28);
  if (pages == 0 || be32(24) != be32(92)) return "";  // an older writer's header: no count to trust
  // Widened before multiplying: 1048576 pages of 4096 bytes are 2^32, which would wrap to 0 in 32
  // bits.
  const std::uintmax_t expected = std::uintmax_t{pages} * page_size;
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(file, ec);
  // A length that cannot be read is not reported as damage.
  if (!ec && length != expected)
    return "damaged SQLite file (" + std::to_string(length) + " bytes, its header gives " + std::to_string(pages) +
           " pages of " + std::to_string(page_size) + ")";
  return "";
}

Database::Database(const std::filesystem::path& file, Mode mode) {
  int flags = mode == Mode::Create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
  std::string name = file.string();
  if (mode == Mode::Immutable) {
    // As a URI: the path's bytes other than letters, digits and / . - _ escaped.
    std::string uri = "file:";
    // Unescaped, a ? or # in the path would end it early in the URI; a space becomes %20.
    for (const unsigned char c : name) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        uri += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        uri += hex;
      }
    }
    name = uri + "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  // Without SQLite's own mutex, one connection and its statements must not be used by two threads
  // at once.
  const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still leaves a handle holding the message. It is closed here because
    // the destructor does not run when a constructor throws.
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

// A moved-from Database holds null, for which closing does nothing.
Database::~Database() { sqlite3_close(db_); }

void Database::execute(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw Error(text);
  }
}

std::string Database::serialize() const {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db_, "main", &size, 0);
  if (!bytes) throw Error("cannot serialize the database");
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  sqlite3_free(bytes);
  return out;
}

Statement::Statement(const Database& db, std::string_view sql) : db_(db.handle()) {
  // The length is passed, so sql needs no terminating zero. Only its first statement is compiled.
  check(sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr), "prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc, const char* what) const {
  if (rc != SQLITE_OK) throw Error(std::string(what) + ": " + sqlite3_errmsg(db_));
}

Statement& Statement::bind(int i, double v) {
  check(sqlite3_bind_double(stmt_, i, v), "bind");
  return *this;
}
Statement& Statement::bind(int i, long long v) {
  check(sqlite3_bind_int64(stmt_, i, v), "bind");
  return *this;
}
Statement& Statement::bind(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer may go away
  // before step.
  check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
  return *this;
}
Statement& Statement::bind(int i, const std::optional<double>& v) {
  if (v) return bind(i, *v);
  check(sqlite3_bind_null(stmt_, i), "bind");
  return *this;
}
Statement& Statement::bind(int i, const std::optional<std::string>& v) {
  if (v) return bind(i, std::string_view(*v));
  check(sqlite3_bind_null(stmt_, i), "bind");
  return *this;
}

Statement& Statement::bind_blob(int i, std::string_view bytes) {
  check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT), "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(sqlite3_errmsg(db_));
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Resetting alone keeps the old values; after this, a parameter not bound again is NULL.
  sqlite3_clear_bindings(stmt_);
}

// Ask for the type before reading the column as another type, since a conversion leaves the
// reported type undefined.
bool Statement::is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
bool Statement::is_number(int i) const {
  const int type = sqlite3_column_type(stmt_, i);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}
double Statement::real(int i) const { return sqlite3_column_double(stmt_, i); }
long long Statement::integer(int i) const { return sqlite3_column_int64(stmt_, i); }
std::string Statement::text(int i) const {
  const unsigned char* t = sqlite3_column_text(stmt_, i);
  // The byte count is taken after the text call, which may convert the value and change its
  // length.
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
           : std::string();
}

std::string_view Statement::text_view(int i) const {
  const unsigned char* t = sqlite3_column_text(stmt_, i);
  return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
           : std::string_view();
}

}  // namespace catalog::sql

namespace catalog::sql {

std::string_view Statement::blob_view(int i) const {
  const void* b = sqlite3_column_blob(stmt_, i);
  // An empty blob also comes back as a null pointer, so it looks like NULL here; is_null tells
  // them apart.
  return b ? std::string_view(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
           : std::string_view();
}

}  // namespace catalog::sql
