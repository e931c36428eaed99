// PostgreSQL as a database of the server's tests (running_server.h's
// TestDatabase): one throwaway cluster per test process, made when a test
// first asks for it and removed when the process ends, and a fresh, empty
// database in it for every test. Where no cluster can be made, the tests
// skip with the reason; a cluster that fails to start fails them.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <string>
#include <vector>

#include "postgres_cluster.h"
#include "running_server.h"

inline PostgresCluster& SharedPostgresCluster() {
  static PostgresCluster cluster;
  return cluster;
}

inline TestDatabase PostgresDatabase() {
  return {"Postgresql", [](const std::filesystem::path&, std::string& skip_reason) {
            static int made = 0;
            PostgresCluster& cluster = SharedPostgresCluster();
            if (cluster.Skipped()) {
              skip_reason = cluster.Message();
              return std::string();
            }
            std::string address;
            if (cluster.Running()) address = cluster.NewDatabase("test_" + std::to_string(++made));
            if (address.empty()) {
              ADD_FAILURE() << "no PostgreSQL database for the test: " << cluster.Message();
              skip_reason = "the PostgreSQL cluster failed (a failure above)";
            }
            return address;
          }};
}

// Every row of `sql`'s answer, its values joined by "|", for checks of what
// the database holds; a failed query fails the test.
inline std::vector<std::string> PostgresRows(const std::string& address, const std::string& sql) {
  std::vector<std::string> rows;
  PGconn* connection = PQconnectdb(address.c_str());
  PGresult* result = PQexec(connection, sql.c_str());
  if (PQresultStatus(result) == PGRES_TUPLES_OK) {
    for (int row = 0; row < PQntuples(result); ++row) {
      std::string text;
      for (int column = 0; column < PQnfields(result); ++column) {
        if (column > 0) text += "|";
        text += PQgetisnull(result, row, column) ? "NULL" : PQgetvalue(result, row, column);
      }
      rows.push_back(text);
    }
  } else {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(connection);
  }
  PQclear(result);
  PQfinish(connection);
  return rows;
}

// Every value of every row of every table of the server's schema, as text:
// what a check of what is stored reads through.
inline std::string DumpEveryPostgresTable(const std::string& address) {
  std::string dump;
  for (const std::string& table :
       PostgresRows(address, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'")) {
    for (const std::string& row : PostgresRows(address, "SELECT * FROM \"" + table + "\""))
      dump += table + ": " + row + "\n";
  }
  return dump;
}
