#include "server/postgresql_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include "server/postgresql_sql.h"

namespace {

// libpq's messages span lines ("connection to server ... failed: ...\n\tIs
// the server running ..."); the log gets the first.
std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  text = text.substr(0, text.find('\n'));
  return text.empty() ? "no message from libpq" : text;
}

// SQLSTATE classes that mean the database cannot be reached or is not
// taking work now: connection exceptions (08), too many connections and
// other missing resources (53), and a server shutting down or starting up
// (57P01 to 57P03). Anything else is a query that failed.
bool MeansUnavailable(std::string_view state) {
  return state.starts_with("08") || state.starts_with("53") || state == "57P01" ||
         state == "57P02" || state == "57P03";
}

// The database's notices ("relation already exists, skipping") are no
// news for the server's log.
void IgnoreNotice(void*, const char*) {}

StorageError Unavailable(const std::string& why) {
  return {StorageFailure::kUnavailable, "PostgreSQL cannot be reached: " + why};
}

}  // namespace

SqlRows::SqlRows(pg_result* result) : result_(result, PQclear) {}

SqlRows SqlRows::Failed(StorageError error) {
  SqlRows rows;
  rows.error_ = std::move(error);
  return rows;
}

int SqlRows::Count() const { return result_ ? PQntuples(result_.get()) : 0; }

bool SqlRows::IsNull(int row, int column) const {
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string_view SqlRows::Text(int row, int column) const {
  return {PQgetvalue(result_.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

int64_t SqlRows::Integer(int row, int column) const {
  const std::string_view text = Text(row, column);
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

double SqlRows::Number(int row, int column) const {
  // PostgreSQL writes float8 in the shortest text that reads back exactly
  // (extra_float_digits 1, the default since version 12); from_chars reads
  // it the same in every locale.
  const std::string_view text = Text(row, column);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int64_t SqlRows::Changed() const {
  const char* changed = result_ ? PQcmdTuples(result_.get()) : "";
  return changed[0] != '\0' ? std::strtoll(changed, nullptr, 10) : 0;
}

PostgresqlConnection::~PostgresqlConnection() { PQfinish(connection_); }

bool PostgresqlConnection::Usable() const { return PQstatus(connection_) == CONNECTION_OK; }

SqlRows PostgresqlConnection::Run(const char* sql, const std::vector<SqlValue>& values) {
  std::vector<const char*> texts;
  texts.reserve(values.size());
  for (const SqlValue& value : values) texts.push_back(value ? value->c_str() : nullptr);
  pg_result* result = PQexecParams(connection_, sql, static_cast<int>(texts.size()), nullptr,
                                   texts.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return SqlRows(result);
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string why = FirstLine(PQerrorMessage(connection_));
  PQclear(result);
  if (!Usable() || (state != nullptr && MeansUnavailable(state)))
    return SqlRows::Failed(Unavailable(why));
  return SqlRows::Failed({StorageFailure::kBroken, "a PostgreSQL statement failed: " + why});
}

PostgresqlPool::Taken PostgresqlPool::Take() {
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      std::unique_ptr<PostgresqlConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      if (connection->Usable()) return {std::move(connection), {}};
    }
  }
  // The address comes last, so that what it sets (its own connect_timeout)
  // wins over the defaults before it.
  const char* const keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* const values[] = {"5", "zorvandi-server", address_.c_str(), nullptr};
  pg_conn* opened = PQconnectdbParams(keywords, values, 1);
  if (opened == nullptr) return {nullptr, Unavailable("libpq could not allocate a connection")};
  auto connection = std::make_unique<PostgresqlConnection>(opened);
  if (!connection->Usable()) return {nullptr, Unavailable(FirstLine(PQerrorMessage(opened)))};
  PQsetNoticeProcessor(opened, IgnoreNotice, nullptr);
  // A statement stuck behind a lock or a slow disk gives up rather than
  // holding the request's worker for good.
  if (SqlRows set = connection->Run(sql::kSessionSettings); !set.Ok())
    return {nullptr, set.Error()};
  return {std::move(connection), {}};
}

void PostgresqlPool::Give(std::unique_ptr<PostgresqlConnection> connection) {
  if (!connection->Usable()) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdle) idle_.push_back(std::move(connection));
}

StorageError PostgresqlPool::Check() {
  Taken taken = Take();
  if (taken.connection) Give(std::move(taken.connection));
  return taken.error;
}
