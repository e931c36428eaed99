/*
 * Implements Storage on a pool of PostgreSQL connections: every write method runs inside
 * InTransaction and every read inside Reading, and each borrows a connection from the pool only
 * for that call. Field values go out as text parameters built by the Number, Integer and Flag
 * helpers, with an empty SqlValue for an absent optional, and come back by fixed column position
 * through ResultAt and GroupAt. Insert, Delete and Hide take the group's row lock before changing
 * a result, then call RefreshFigures in the same transaction, so a group's stored count and median
 * change together with its results. OpenPostgresqlStorage hands the storage out only after the
 * pool's first check succeeds.
 */
#include "server/postgresql_storage.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>

#include "server/group_figures.h"
#include "server/groups.h"
#include "server/migrations.h"
#include "server/postgresql_connection.h"
#include "server/postgresql_sql.h"

namespace {

using Json = nlohmann::json;

// The key of the advisory lock the migrations take: "zorvandi" in ASCII,
// the same for every server of every version.
constexpr int64_t kMigrationLockKey = 0x7a6f7276616e6469;

// fmt's "{}" gives the shortest text that reads back to the same double, so a score of 12.5 is
// sent as "12.5" with no precision lost.
std::string Number(double value) { return fmt::format("{}", value); }
std::string Integer(int64_t value) { return fmt::format("{}", value); }
// Booleans are sent as "1" or "0", the integers that ResultAt and OptionalFlagAt read back with !=
// 0.
std::string Flag(bool value) { return value ? "1" : "0"; }
SqlValue OptionalFlag(const std::optional<bool>& value) {
  // An absent value becomes an empty SqlValue rather than "0", so it stays distinct from false
  // when OptionalFlagAt reads it back.
  return value ? SqlValue(Flag(*value)) : std::nullopt;
}
SqlValue OptionalNumber(const std::optional<double>& value) {
  return value ? SqlValue(Number(*value)) : std::nullopt;
}

// Lists (run scores, reasons) are kept as JSON arrays, as in SQLite.
template <typename T>
std::vector<T> JsonList(std::string_view text) {
  // With allow_exceptions false, malformed text gives a discarded value instead of throwing, and
  // is_array rejects it, so a broken column reads as an empty list.
  const Json list = Json::parse(text, nullptr, false);
  std::vector<T> values;
  if (!list.is_array()) return values;
  for (const Json& item : list) {
    // Nulls, arrays and objects are skipped rather than converted, so [1.5, null, [2]] gives
    // {1.5}.
    if (item.is_primitive() && !item.is_null()) values.push_back(item.get<T>());
  }
  return values;
}

std::optional<bool> OptionalFlagAt(const SqlRows& rows, int row, int column) {
  // NULL stays no value rather than becoming false; any nonzero integer reads as true.
  if (rows.IsNull(row, column)) return std::nullopt;
  return rows.Integer(row, column) != 0;
}
std::optional<double> OptionalNumberAt(const SqlRows& rows, int row, int column) {
  if (rows.IsNull(row, column)) return std::nullopt;
  return rows.Number(row, column);
}

std::vector<SqlValue> ResultValues(const NewResult& added) {
  const StoredResult& r = added.result;
  // Parameters in the order kInsertResult binds them: the two hashes first, then the result's
  // fields, with run_scores and reasons dumped as JSON arrays that JsonList reads back.
  return {added.content_hash,
          added.token_hash,
          r.group_key,
          r.cpu_model,
          r.architecture,
          Integer(r.online_cpus),
          OptionalFlag(r.hypervisor),
          Integer(r.threads),
          Flag(r.per_core),
          r.workload,
          r.version,
          r.compiler,
          Number(r.score),
          Json(r.run_scores).dump(),
          Integer(r.rounds),
          r.verdict,
          Json(r.reasons).dump(),
          OptionalNumber(r.effective_speed),
          r.ran_on};
}

// A row of kGetResult.
StoredResult ResultAt(const SqlRows& rows, int row) {
  StoredResult r;
  // Column indexes follow kGetResult's select list, so adding a column there shifts every index
  // after it.
  r.id = rows.Integer(row, 0);
  r.group_key = rows.Text(row, 1);
  r.cpu_model = rows.Text(row, 2);
  r.architecture = rows.Text(row, 3);
  r.online_cpus = static_cast<int32_t>(rows.Integer(row, 4));
  r.hypervisor = OptionalFlagAt(rows, row, 5);
  r.threads = static_cast<int32_t>(rows.Integer(row, 6));
  r.per_core = rows.Integer(row, 7) != 0;
  r.workload = rows.Text(row, 8);
  r.version = rows.Text(row, 9);
  r.compiler = rows.Text(row, 10);
  r.score = rows.Number(row, 11);
  r.run_scores = JsonList<double>(rows.Text(row, 12));
  r.rounds = rows.Integer(row, 13);
  r.verdict = rows.Text(row, 14);
  r.reasons = JsonList<std::string>(rows.Text(row, 15));
  r.effective_speed = OptionalNumberAt(rows, row, 16);
  r.ran_on = rows.Text(row, 17);
  return r;
}

// A row of kListGroups or kGroupFigures.
GroupSummary GroupAt(const SqlRows& rows, int row) {
  GroupSummary g;
  // Columns 0 to 9 are shared by both statements; Figures reads columns 10 and 11 of kGroupFigures
  // on top of these.
  g.key = rows.Text(row, 0);
  g.cpu_model = rows.Text(row, 1);
  g.architecture = rows.Text(row, 2);
  g.threads = static_cast<int32_t>(rows.Integer(row, 3));
  g.per_core = rows.Integer(row, 4) != 0;
  g.workload = rows.Text(row, 5);
  g.version = rows.Text(row, 6);
  g.hypervisor = OptionalFlagAt(rows, row, 7);
  g.count = rows.Integer(row, 8);
  g.median = OptionalNumberAt(rows, row, 9);
  return g;
}

// The statements of one migration step, split at its ";" (PQexecParams runs
// one statement at a time).
std::vector<std::string> Statements(std::string_view text) {
  std::vector<std::string> statements;
  while (!text.empty()) {
    // A missing ';' makes end the whole remaining text; e.g. "CREATE a; CREATE b;\n" yields
    // "CREATE a" and " CREATE b", and the final "\n" is dropped as blank.
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view statement = text.substr(0, end);
    if (statement.find_first_not_of(" \n\t") != std::string_view::npos)
      statements.emplace_back(statement);
    // Skipping end + 1 steps past the ';', clamped so the last piece without one empties the view
    // and ends the loop.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return statements;
}

// Recomputes the figures of a group whose row this transaction has locked,
// from every shown result of it, and stores them.
StorageError RefreshFigures(PostgresqlConnection& db, const std::string& group_key) {
  // Each row gives a score and whether its verdict is "clean"; the caller must already hold the
  // group's row lock so that no other writer changes the group between this read and the store.
  const SqlRows scores = db.Run(sql::kGroupScores, {group_key});
  if (!scores.Ok()) return scores.Error();
  std::vector<GroupScore> rows;
  rows.reserve(static_cast<std::size_t>(scores.Count()));
  for (int row = 0; row < scores.Count(); ++row)
    rows.push_back({scores.Number(row, 0), scores.Text(row, 1) == "clean"});
  const ComputedFigures figures = ComputeGroupFigures(std::move(rows));
  return db
      .Run(sql::kStoreFigures,
           {group_key, Integer(figures.count), OptionalNumber(figures.median), figures.text})
      .Error();
}

StorageError LockNewGroup(PostgresqlConnection& db, const StoredResult& result) {
  // Sends the group's fields as GroupOf derives them from the result, so kLockNewGroup has
  // everything it needs when the group row does not yet exist.
  const GroupSummary group = GroupOf(result);
  return db
      .Run(sql::kLockNewGroup,
           {result.group_key, group.cpu_model, group.architecture, Integer(group.threads),
            Flag(group.per_core), group.workload, group.version, OptionalFlag(group.hypervisor)})
      .Error();
}

class PostgresqlStorage final : public Storage {
 public:
  // The pool is the only state; each override borrows a connection for the length of its call.
  explicit PostgresqlStorage(std::string address) : pool_(std::move(address)) {}

  // Not part of Storage: OpenPostgresqlStorage calls it once so that an unreachable database fails
  // the open instead of the first request.
  StorageError Check() { return pool_.Check(); }

  StorageError Migrate() override;
  Stored<InsertOutcome> Insert(const NewResult& result) override;
  Stored<DeleteOutcome> Delete(int64_t id, std::string_view token_hash) override;
  Stored<bool> Hide(int64_t id) override;
  Stored<std::optional<StoredResult>> Get(int64_t id) override;
  Stored<std::vector<GroupSummary>> ListGroups(std::string_view filter, int32_t limit) override;
  Stored<std::optional<GroupFiguresRow>> Figures(std::string_view group_key) override;
  Stored<std::optional<int64_t>> Revision(std::string_view group_key) override;

 private:
  template <typename Work>
  auto InTransaction(Work work);
  template <typename Work>
  auto Reading(Work work);

  PostgresqlPool pool_;
};

// Runs `work` (a PostgresqlConnection& to a Stored<T>) in one transaction
// and commits it when it gives no error; an error rolls everything back. A
// pooled connection that the database dropped while it lay idle shows it
// at BEGIN, before anything was done, so the call is tried once more on a
// fresh connection: the first call after the database returns succeeds.
template <typename Work>
auto PostgresqlStorage::InTransaction(Work work) {
  using Result = decltype(work(std::declval<PostgresqlConnection&>()));
  // The loop runs at most twice: only attempt 0 may continue, and only when BEGIN failed on a
  // connection that is no longer usable.
  for (int attempt = 0;; ++attempt) {
    PooledConnection db(pool_);
    if (db.Error()) return Result{{}, db.Error()};
    if (const SqlRows begun = db->Run(sql::kBegin); !begun.Ok()) {
      if (attempt == 0 && !db->Usable()) continue;
      return Result{{}, begun.Error()};
    }
    // An error from work itself is never retried, since its statements may already have run; the
    // rollback undoes them.
    Result result = work(*db);
    if (result.error) {
      // The rollback's own result is ignored; the caller sees the work's error.
      db->Run(sql::kRollback);
      return result;
    }
    // A failed COMMIT drops the work's value, so Insert, for one, never reports an id whose row
    // was not kept.
    if (const SqlRows committed = db->Run(sql::kCommit); !committed.Ok())
      return Result{{}, committed.Error()};
    return result;
  }
}

// Runs `work`, a read of one statement, once more on a fresh connection
// when the pooled one turned out dropped.
template <typename Work>
auto PostgresqlStorage::Reading(Work work) {
  using Result = decltype(work(std::declval<PostgresqlConnection&>()));
  // Unlike InTransaction, the whole work reruns on the retry, which repeats only a single read; a
  // second failure is returned as is.
  for (int attempt = 0;; ++attempt) {
    PooledConnection db(pool_);
    if (db.Error()) return Result{{}, db.Error()};
    Result result = work(*db);
    if (result.error && attempt == 0 && !db->Usable()) continue;
    return result;
  }
}

StorageError PostgresqlStorage::Migrate() {
  return InTransaction([](PostgresqlConnection& db) -> Stored<bool> {
           // The advisory lock comes before the migrations table is read, so servers starting
           // together do not each act on the same newest step.
           if (const SqlRows locked = db.Run(sql::kLockMigrations, {Integer(kMigrationLockKey)});
               !locked.Ok())
             return {false, locked.Error()};
           if (const SqlRows made = db.Run(kMigrationsTableSql); !made.Ok())
             return {false, made.Error()};
           const SqlRows newest = db.Run(sql::kNewestMigration);
           if (!newest.Ok()) return {false, newest.Error()};
           // Steps run in the order Migrations() lists them, skipping any numbered at or below the
           // newest recorded one: with steps 1 to 4 and newest 2, only 3 and 4 run, each recorded
           // in this same transaction.
           for (const Migration& step : Migrations()) {
             if (step.number <= newest.Integer(0, 0)) continue;
             for (const std::string& statement : Statements(step.postgresql)) {
               // A failing statement returns an error, which rolls back every step of this run
               // together with its record.
               if (const SqlRows done = db.Run(statement.c_str()); !done.Ok())
                 return {false, done.Error()};
             }
             const SqlRows recorded =
                 db.Run(sql::kRecordMigration, {Integer(step.number), std::string(step.what)});
             if (!recorded.Ok()) return {false, recorded.Error()};
           }
           return {true, {}};
         })
      .error;
}

Stored<InsertOutcome> PostgresqlStorage::Insert(const NewResult& added) {
  return InTransaction([&](PostgresqlConnection& db) -> Stored<InsertOutcome> {
    const SqlRows inserted = db.Run(sql::kInsertResult, ResultValues(added));
    if (!inserted.Ok()) return {{}, inserted.Error()};
    if (inserted.Count() == 0) {
      // Stored before (or by a transaction that committed while this one
      // waited on the content hash): that result's id.
      const SqlRows found = db.Run(sql::kFindByContent, {added.content_hash});
      if (!found.Ok()) return {{}, found.Error()};
      // The conflict showed the hash exists, so finding no row is reported as kBroken rather than
      // treated as a new insert.
      if (found.Count() == 0)
        return {{}, {StorageFailure::kBroken, "an upload's content hash vanished"}};
      // true marks the duplicate case; the id and group key are those of the row already stored.
      return {{found.Integer(0, 0), true, std::string(found.Text(0, 1))}, {}};
    }
    // Only a newly inserted row locks its group and recomputes figures; a duplicate leaves the
    // group untouched.
    if (StorageError locked = LockNewGroup(db, added.result)) return {{}, locked};
    if (StorageError refreshed = RefreshFigures(db, added.result.group_key)) return {{}, refreshed};
    return {{inserted.Integer(0, 0), false, added.result.group_key}, {}};
  });
}

Stored<DeleteOutcome> PostgresqlStorage::Delete(int64_t id, std::string_view token_hash) {
  return InTransaction([&](PostgresqlConnection& db) -> Stored<DeleteOutcome> {
    // Ownership is read before any lock, so an unknown id or a wrong token returns at once without
    // waiting on the group.
    const SqlRows owner = db.Run(sql::kResultOwner, {Integer(id)});
    if (!owner.Ok()) return {{}, owner.Error()};
    if (owner.Count() == 0) return {DeleteOutcome::kNotFound, {}};
    if (owner.Text(0, 1) != token_hash) return {DeleteOutcome::kWrongToken, {}};
    const std::string group_key(owner.Text(0, 0));
    // The group row is locked before the delete so that RefreshFigures works on a group no other
    // writer is changing.
    if (const SqlRows locked = db.Run(sql::kLockGroup, {group_key}); !locked.Ok())
      return {{}, locked.Error()};
    // The delete repeats the token hash, so it removes only the row that was checked above.
    const SqlRows removed = db.Run(sql::kDeleteResult, {Integer(id), std::string(token_hash)});
    if (!removed.Ok()) return {{}, removed.Error()};
    // Another delete of the same result committed while this one waited.
    if (removed.Changed() == 0) return {DeleteOutcome::kNotFound, {}};
    if (StorageError refreshed = RefreshFigures(db, group_key)) return {{}, refreshed};
    return {DeleteOutcome::kDeleted, {}};
  });
}

Stored<bool> PostgresqlStorage::Hide(int64_t id) {
  return InTransaction([&](PostgresqlConnection& db) -> Stored<bool> {
    // Returns true only when this call hid a shown result; an unknown or already hidden id gives
    // false with no error.
    const SqlRows shown = db.Run(sql::kShownResultGroup, {Integer(id)});
    if (!shown.Ok()) return {false, shown.Error()};
    if (shown.Count() == 0) return {false, {}};
    const std::string group_key(shown.Text(0, 0));
    if (const SqlRows locked = db.Run(sql::kLockGroup, {group_key}); !locked.Ok())
      return {false, locked.Error()};
    const SqlRows hidden = db.Run(sql::kHideResult, {Integer(id)});
    if (!hidden.Ok()) return {false, hidden.Error()};
    // Nothing changed, so the figures are left alone and false is returned.
    if (hidden.Changed() == 0) return {false, {}};
    if (StorageError refreshed = RefreshFigures(db, group_key)) return {false, refreshed};
    return {true, {}};
  });
}

Stored<std::optional<StoredResult>> PostgresqlStorage::Get(int64_t id) {
  return Reading([&](PostgresqlConnection& db) -> Stored<std::optional<StoredResult>> {
    const SqlRows rows = db.Run(sql::kGetResult, {Integer(id)});
    if (!rows.Ok()) return {{}, rows.Error()};
    // An unknown id gives no value with no error, so callers can tell "not found" from a failed
    // read.
    if (rows.Count() == 0) return {std::nullopt, {}};
    return {ResultAt(rows, 0), {}};
  });
}

Stored<std::vector<GroupSummary>> PostgresqlStorage::ListGroups(std::string_view filter,
                                                                int32_t limit) {
  return Reading([&](PostgresqlConnection& db) -> Stored<std::vector<GroupSummary>> {
    // filter and limit go to kListGroups unchanged; the groups keep the order the statement
    // returns them in.
    const SqlRows rows = db.Run(sql::kListGroups, {std::string(filter), Integer(limit)});
    if (!rows.Ok()) return {{}, rows.Error()};
    std::vector<GroupSummary> groups;
    for (int row = 0; row < rows.Count(); ++row) groups.push_back(GroupAt(rows, row));
    return {std::move(groups), {}};
  });
}

Stored<std::optional<GroupFiguresRow>> PostgresqlStorage::Figures(std::string_view group_key) {
  return Reading([&](PostgresqlConnection& db) -> Stored<std::optional<GroupFiguresRow>> {
    const SqlRows rows = db.Run(sql::kGroupFigures, {std::string(group_key)});
    if (!rows.Ok()) return {{}, rows.Error()};
    if (rows.Count() == 0) return {std::nullopt, {}};
    // Columns 10 and 11 come after the ten GroupAt reads: a text column and an integer column of
    // the same row.
    return {GroupFiguresRow{GroupAt(rows, 0), std::string(rows.Text(0, 10)), rows.Integer(0, 11)},
            {}};
  });
}

Stored<std::optional<int64_t>> PostgresqlStorage::Revision(std::string_view group_key) {
  return Reading([&](PostgresqlConnection& db) -> Stored<std::optional<int64_t>> {
    const SqlRows rows = db.Run(sql::kGroupRevision, {std::string(group_key)});
    if (!rows.Ok()) return {{}, rows.Error()};
    // An unknown group gives no value with no error.
    if (rows.Count() == 0) return {std::nullopt, {}};
    return {rows.Integer(0, 0), {}};
  });
}

}  // namespace

OpenedStorage OpenPostgresqlStorage(const std::string& address) {
  auto storage = std::make_unique<PostgresqlStorage>(address);
  // On failure the caller gets a null storage and only the error's message.
  if (StorageError error = storage->Check()) return {nullptr, error.message};
  return {std::move(storage), {}};
}
