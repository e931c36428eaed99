// Connections to PostgreSQL through libpq, kept in a pool that the server's
// threads share: a thread takes one for a call and gives it back. Every
// statement goes through PQexecParams, its values bound as text parameters,
// never spliced into the SQL.
//
// A connection the database dropped (a restart, a stopped server) is
// opened again by the next call that takes it, so the server recovers by
// itself once the database is back.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage.h"

struct pg_conn;
struct pg_result;

// A statement's value: text, or SQL NULL.
using SqlValue = std::optional<std::string>;

// The rows of a statement that worked, or the error that stopped it.
class SqlRows {
 public:
  SqlRows() = default;
  explicit SqlRows(pg_result* result);
  static SqlRows Failed(StorageError error);

  const StorageError& Error() const { return error_; }
  bool Ok() const { return !error_; }
  int Count() const;
  bool IsNull(int row, int column) const;
  std::string_view Text(int row, int column) const;
  int64_t Integer(int row, int column) const;
  double Number(int row, int column) const;
  // The number of rows an INSERT, UPDATE or DELETE changed.
  int64_t Changed() const;

 private:
  std::shared_ptr<pg_result> result_;
  StorageError error_;
};

class PostgresqlConnection {
 public:
  explicit PostgresqlConnection(pg_conn* connection) : connection_(connection) {}
  ~PostgresqlConnection();
  PostgresqlConnection(const PostgresqlConnection&) = delete;
  PostgresqlConnection& operator=(const PostgresqlConnection&) = delete;

  // Runs one statement with its values bound as parameters $1, $2, ...
  SqlRows Run(const char* sql, const std::vector<SqlValue>& values = {});
  // The connection still stands (a failed statement may have shown that the
  // database went away).
  bool Usable() const;

 private:
  pg_conn* connection_;
};

// Opens connections to one database on demand and keeps them for reuse.
class PostgresqlPool {
 public:
  explicit PostgresqlPool(std::string address) : address_(std::move(address)) {}

  // A connection, opened when the pool holds none (or only dropped ones);
  // nothing and the error when the database cannot be reached.
  struct Taken {
    std::unique_ptr<PostgresqlConnection> connection;
    StorageError error;
  };
  Taken Take();
  // Gives a connection back; a dropped one is closed instead.
  void Give(std::unique_ptr<PostgresqlConnection> connection);
  // Tries to open a connection now, for the check at start.
  StorageError Check();

 private:
  static constexpr std::size_t kMaxIdle = 32;

  std::string address_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PostgresqlConnection>> idle_;
};

// A connection taken from a pool for one call, given back when it ends.
class PooledConnection {
 public:
  explicit PooledConnection(PostgresqlPool& pool) : pool_(pool) {
    PostgresqlPool::Taken taken = pool.Take();
    connection_ = std::move(taken.connection);
    error_ = std::move(taken.error);
  }
  ~PooledConnection() {
    if (connection_) pool_.Give(std::move(connection_));
  }
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;

  const StorageError& Error() const { return error_; }
  PostgresqlConnection& operator*() { return *connection_; }
  PostgresqlConnection* operator->() { return connection_.get(); }

 private:
  PostgresqlPool& pool_;
  std::unique_ptr<PostgresqlConnection> connection_;
  StorageError error_;
};
