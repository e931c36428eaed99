// The database's schema as numbered steps, applied in order at start, each
// once (the table schema_migrations records which). Every step is written
// for each database, with the same tables and columns in both: a backend
// runs its own text of every step above the newest it has recorded.
#pragma once

#include <span>

struct Migration {
  int number;              // from 1, without gaps
  const char* what;        // one line for the log
  const char* sqlite;      // statements separated by ";"
  const char* postgresql;  // the same for PostgreSQL
};

// Every migration, by number.
std::span<const Migration> Migrations();

// The table that records the applied steps, created by each backend before
// it looks at the steps (the same text suits both databases).
inline constexpr const char* kMigrationsTableSql =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    "number INTEGER PRIMARY KEY, what TEXT NOT NULL)";
