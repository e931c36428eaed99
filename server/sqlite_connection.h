// One connection to a SQLite file with its prepared statements kept, and the
// few steps the storage takes through it. Used by one thread at a time.
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>

class SqliteConnection {
 public:
  // Opens (creating) the file in WAL mode with synchronous=FULL and a busy
  // timeout; `error` says why not.
  explicit SqliteConnection(const std::string& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  const std::string& error() const { return error_; }
  // The last call's SQLite result code.
  int code() const { return code_; }

  // The statement for `sql`, prepared once, reset and unbound; nullptr on
  // error. `sql` is a string constant: it is kept by its address.
  sqlite3_stmt* Prepare(const char* sql);
  // Runs statements without parameters or rows.
  bool Execute(const char* sql);
  // sqlite3_step and a note of its error; SQLITE_ROW, SQLITE_DONE or an error.
  int Step(sqlite3_stmt* statement);
  int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }

 private:
  bool Fail(int code);

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
  std::string error_;
  int code_ = SQLITE_OK;
};
