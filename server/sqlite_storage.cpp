// The storage in one SQLite file, with all of its SQL.
#include "server/sqlite_storage.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "server/group_figures.h"
#include "server/groups.h"
#include "server/migrations.h"
#include "server/sqlite_connection.h"

namespace {

using Json = nlohmann::json;

// Looks up an earlier upload by content hash, hidden results included, so re-sending a hidden
// result still reports the stored id as a duplicate and never adds a second row.
constexpr const char* kFindHash = "SELECT id, group_key FROM results WHERE content_hash = ?";
// The nineteen placeholders follow this column order, and BindResult binds them by the same
// numbers; id and hidden are left to the table's own values.
constexpr const char* kInsertResult =
    "INSERT INTO results (content_hash, token_hash, group_key, cpu_model, architecture, "
    "online_cpus, hypervisor, threads, per_core, workload, version, compiler, score, run_scores, "
    "rounds, verdict, reasons, effective_speed, ran_on) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Only shown rows count towards a group's figures, so hiding a result and deleting it both take it
// out of them.
constexpr const char* kGroupScores =
    "SELECT score, verdict FROM results WHERE group_key = ? AND hidden = 0";
// A new group row starts at revision 1; on conflict only the count, median and figures change, and
// the identity columns keep the values of the result that first created the row.
constexpr const char* kUpsertGroup =
    "INSERT INTO groups (group_key, cpu_model, architecture, threads, per_core, workload, "
    "version, hypervisor, result_count, median, figures, revision) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1) ON CONFLICT (group_key) DO UPDATE SET "
    "result_count = excluded.result_count, median = excluded.median, "
    "figures = excluded.figures, revision = groups.revision + 1";
// A group whose last result left keeps its row with no results, so that its
// revision only ever grows and figures kept by revision are never stale.
constexpr const char* kEmptyGroup =
    "UPDATE groups SET result_count = 0, revision = revision + 1 WHERE group_key = ?";
// Finds hidden results too, so a result can be deleted with its token after it was hidden.
constexpr const char* kFindToken = "SELECT token_hash, group_key FROM results WHERE id = ?";
constexpr const char* kDeleteResult = "DELETE FROM results WHERE id = ?";
// Only a shown result matches, so hiding the same id twice reports false the second time.
constexpr const char* kFindShown = "SELECT group_key FROM results WHERE id = ? AND hidden = 0";
constexpr const char* kHideResult = "UPDATE results SET hidden = 1 WHERE id = ?";
constexpr const char* kGetResult =
    "SELECT id, group_key, cpu_model, architecture, online_cpus, hypervisor, threads, per_core, "
    "workload, version, compiler, score, run_scores, rounds, verdict, reasons, effective_speed, "
    "ran_on FROM results WHERE id = ? AND hidden = 0";
// ?1 is used three times: the CPU model is searched for the lowered filter, the architecture with
// both sides lowered, and the version with the filter as given. Groups left with no results are
// excluded, and group_key breaks ties so the order is stable between calls.
constexpr const char* kListGroups =
    "SELECT group_key, cpu_model, architecture, threads, per_core, workload, version, "
    "hypervisor, result_count, median FROM groups WHERE result_count > 0 AND "
    "(instr(cpu_model, lower(?1)) > 0 OR instr(lower(architecture), lower(?1)) > 0 "
    "OR instr(version, ?1) > 0) ORDER BY cpu_model, group_key LIMIT ?2";
// Its first ten columns match GroupAt; figures sit at index 10 and revision at 11. The
// result_count filter makes an emptied group read as absent.
constexpr const char* kGroupFigures =
    "SELECT group_key, cpu_model, architecture, threads, per_core, workload, version, "
    "hypervisor, result_count, median, figures, revision FROM groups "
    "WHERE group_key = ? AND result_count > 0";
constexpr const char* kGroupRevision =
    "SELECT revision FROM groups WHERE group_key = ? AND result_count > 0";
constexpr const char* kAppliedMigrations = "SELECT number FROM schema_migrations";
constexpr const char* kRecordMigration =
    "INSERT INTO schema_migrations (number, what) VALUES (?, ?)";

// Failures that pass once the file is reachable, unlocked or has room again.
bool IsUnavailable(int code) {
  // Masking with 0xff reduces an extended result code to its primary code, so for example any
  // SQLITE_IOERR_* variant is treated as SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

// Reads the connection's last recorded result code, so it must be called before any later call on
// that connection overwrites the code.
StorageError ErrorOf(const SqliteConnection& db) {
  return {IsUnavailable(db.code()) ? StorageFailure::kUnavailable : StorageFailure::kBroken,
          "SQLite: " + db.error()};
}

// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as the dumped JSON lists in
// BindResult may be destroyed right after binding.
void BindText(sqlite3_stmt* s, int at, const std::string& text) {
  sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void BindText(sqlite3_stmt* s, int at, std::string_view text) {
  sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
// NULL stands for an unknown value and is read back as std::nullopt by OptionalBoolAt.
void BindOptional(sqlite3_stmt* s, int at, const std::optional<bool>& value) {
  if (value) {
    sqlite3_bind_int(s, at, *value ? 1 : 0);
  } else {
    sqlite3_bind_null(s, at);
  }
}
void BindOptional(sqlite3_stmt* s, int at, const std::optional<double>& value) {
  if (value) {
    sqlite3_bind_double(s, at, *value);
  } else {
    sqlite3_bind_null(s, at);
  }
}

// A NULL column becomes an empty string; the length comes from sqlite3_column_bytes, taken after
// the text, so embedded zero bytes are kept.
std::string TextAt(sqlite3_stmt* s, int at) {
  const auto* text = sqlite3_column_text(s, at);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(s, at)))
                         : std::string();
}
std::optional<bool> OptionalBoolAt(sqlite3_stmt* s, int at) {
  if (sqlite3_column_type(s, at) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int(s, at) != 0;
}
std::optional<double> OptionalDoubleAt(sqlite3_stmt* s, int at) {
  if (sqlite3_column_type(s, at) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(s, at);
}

// run_scores and reasons are stored as JSON array text and read back by JsonListAt.
void BindResult(sqlite3_stmt* s, const NewResult& added) {
  const StoredResult& r = added.result;
  BindText(s, 1, added.content_hash);
  BindText(s, 2, added.token_hash);
  BindText(s, 3, r.group_key);
  BindText(s, 4, r.cpu_model);
  BindText(s, 5, r.architecture);
  sqlite3_bind_int(s, 6, r.online_cpus);
  BindOptional(s, 7, r.hypervisor);
  sqlite3_bind_int(s, 8, r.threads);
  sqlite3_bind_int(s, 9, r.per_core ? 1 : 0);
  BindText(s, 10, r.workload);
  BindText(s, 11, r.version);
  BindText(s, 12, r.compiler);
  sqlite3_bind_double(s, 13, r.score);
  BindText(s, 14, Json(r.run_scores).dump());
  sqlite3_bind_int64(s, 15, r.rounds);
  BindText(s, 16, r.verdict);
  BindText(s, 17, Json(r.reasons).dump());
  BindOptional(s, 18, r.effective_speed);
  BindText(s, 19, r.ran_on);
}

// Text that does not parse gives a discarded value and no exception, so a broken column reads as
// an empty list. Null, object and array items are skipped: "[1.5,null,2]" reads as {1.5, 2}.
template <typename T>
std::vector<T> JsonListAt(sqlite3_stmt* s, int at) {
  const Json list = Json::parse(TextAt(s, at), nullptr, false);
  std::vector<T> values;
  if (!list.is_array()) return values;
  for (const Json& item : list) {
    if (item.is_primitive() && !item.is_null()) values.push_back(item.get<T>());
  }
  return values;
}

// Column indexes follow kGetResult's select list; content_hash and token_hash are never read back.
StoredResult ResultAt(sqlite3_stmt* s) {
  StoredResult r;
  r.id = sqlite3_column_int64(s, 0);
  r.group_key = TextAt(s, 1);
  r.cpu_model = TextAt(s, 2);
  r.architecture = TextAt(s, 3);
  r.online_cpus = sqlite3_column_int(s, 4);
  r.hypervisor = OptionalBoolAt(s, 5);
  r.threads = sqlite3_column_int(s, 6);
  r.per_core = sqlite3_column_int(s, 7) != 0;
  r.workload = TextAt(s, 8);
  r.version = TextAt(s, 9);
  r.compiler = TextAt(s, 10);
  r.score = sqlite3_column_double(s, 11);
  r.run_scores = JsonListAt<double>(s, 12);
  r.rounds = sqlite3_column_int64(s, 13);
  r.verdict = TextAt(s, 14);
  r.reasons = JsonListAt<std::string>(s, 15);
  r.effective_speed = OptionalDoubleAt(s, 16);
  r.ran_on = TextAt(s, 17);
  return r;
}

// Shared by kListGroups and kGroupFigures, whose first ten columns are in this same order.
GroupSummary GroupAt(sqlite3_stmt* s) {
  GroupSummary g;
  g.key = TextAt(s, 0);
  g.cpu_model = TextAt(s, 1);
  g.architecture = TextAt(s, 2);
  g.threads = sqlite3_column_int(s, 3);
  g.per_core = sqlite3_column_int(s, 4) != 0;
  g.workload = TextAt(s, 5);
  g.version = TextAt(s, 6);
  g.hypervisor = OptionalBoolAt(s, 7);
  g.count = sqlite3_column_int64(s, 8);
  g.median = OptionalDoubleAt(s, 9);
  return g;
}

// Each public call takes a pooled connection through a Lease. Writes go through Transaction, and
// inserts additionally pass through the group-commit queue.
class SqliteStorage final : public Storage {
 public:
  // Opens nothing yet; the first Lease, normally the one made in Check, opens the first
  // connection.
  explicit SqliteStorage(std::string file) : file_(std::move(file)) {}

  // Opens or reuses one connection and returns its error text; when that text is empty the
  // connection goes back to the pool for the next call.
  std::string Check() {
    Lease db(*this);
    return db->error();
  }

  StorageError Migrate() override;
  Stored<InsertOutcome> Insert(const NewResult& result) override;
  Stored<DeleteOutcome> Delete(int64_t id, std::string_view token_hash) override;
  Stored<bool> Hide(int64_t id) override;
  Stored<std::optional<StoredResult>> Get(int64_t id) override;
  Stored<std::vector<GroupSummary>> ListGroups(std::string_view filter, int32_t limit) override;
  Stored<std::optional<GroupFiguresRow>> Figures(std::string_view group_key) override;
  Stored<std::optional<int64_t>> Revision(std::string_view group_key) override;

 private:
  // A connection taken from the pool for one call, and given back after it;
  // a thread opens another when none is free.
  class Lease {
   public:
    // Takes the most recently returned idle connection. A new one is opened while mutex_ is held,
    // so other threads' leases wait for that open to finish.
    explicit Lease(SqliteStorage& owner) : owner_(owner) {
      std::lock_guard lock(owner_.mutex_);
      if (!owner_.idle_.empty()) {
        db_ = std::move(owner_.idle_.back());
        owner_.idle_.pop_back();
      }
      if (!db_) db_ = std::make_unique<SqliteConnection>(owner_.file_);
    }
    ~Lease() {
      // A connection whose last code is SQLITE_CANTOPEN is destroyed with the lease instead of
      // pooled, so the next lease tries to open the file afresh.
      if (!db_->error().empty() && db_->code() == SQLITE_CANTOPEN) return;
      std::lock_guard lock(owner_.mutex_);
      owner_.idle_.push_back(std::move(db_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqliteConnection* operator->() { return db_.get(); }
    SqliteConnection& operator*() { return *db_; }

   private:
    SqliteStorage& owner_;
    std::unique_ptr<SqliteConnection> db_;
  };

  // Runs `body` in one transaction (BEGIN IMMEDIATE for a write, so that two
  // writers queue at the start instead of failing at the commit), and
  // commits when it succeeds; a failure rolls everything back.
  StorageError Transaction(bool write, const std::function<bool(SqliteConnection&)>& body) {
    Lease db(*this);
    // When BEGIN fails the body never runs and there is nothing to roll back.
    if (!db->Execute(write ? "BEGIN IMMEDIATE" : "BEGIN")) return ErrorOf(*db);
    if (body(*db) && db->Execute("COMMIT")) return {};
    // The error is taken before ROLLBACK, because a successful ROLLBACK resets the connection's
    // code to SQLITE_OK and the cause would be lost.
    StorageError error = ErrorOf(*db);
    db->Execute("ROLLBACK");
    return error;
  }

  // An upload waiting for the commit that stores it.
  struct QueuedInsert {
    // Points at the caller's NewResult on its stack; it stays valid because that caller waits in
    // Insert until done is set.
    const NewResult* result;
    Stored<InsertOutcome> outcome;
    // Read and written only under queue_mutex_.
    bool done = false;
  };
  // Stores the queued uploads in one transaction: each added (or found to be
  // stored before), then each group they touch refreshed once.
  void CommitBatch(const std::vector<QueuedInsert*>& batch);
  static bool InsertOne(SqliteConnection& db, QueuedInsert& queued);

  static bool RefreshGroup(SqliteConnection& db, const GroupSummary& group);
  static bool RefreshGroupOf(SqliteConnection& db, const std::string& group_key);

  std::string file_;
  std::mutex mutex_;
  // Connections stay here until the storage is destroyed, so the pool grows to at most the largest
  // number of calls that ran at once.
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
  // Group commit: uploads that arrive while a commit is under way wait in
  // the queue, and the first of them commits them all together after it.
  std::mutex queue_mutex_;
  // Wakes waiting uploads after each batch; each one then checks whether its own entry was in that
  // batch.
  std::condition_variable committed_;
  std::vector<QueuedInsert*> queue_;
  // True while one thread runs CommitBatch; every other upload waits meanwhile, so only one batch
  // is written at a time.
  bool committing_ = false;
};

// Recomputes the group's figures from its shown results and stores them, or
// marks the group empty when none is left.
bool SqliteStorage::RefreshGroup(SqliteConnection& db, const GroupSummary& group) {
  sqlite3_stmt* scores = db.Prepare(kGroupScores);
  if (scores == nullptr) return false;
  BindText(scores, 1, group.key);
  std::vector<GroupScore> rows;
  int code = SQLITE_ROW;
  while ((code = db.Step(scores)) == SQLITE_ROW) {
    // A row counts as clean only when its verdict is exactly "clean".
    rows.push_back({sqlite3_column_double(scores, 0), TextAt(scores, 1) == "clean"});
  }
  if (code != SQLITE_DONE) return false;
  // No shown row is left, so the row is kept, marked empty and its revision bumped; when no group
  // row exists the UPDATE matches nothing and still finishes with SQLITE_DONE.
  if (rows.empty()) {
    sqlite3_stmt* empty = db.Prepare(kEmptyGroup);
    if (empty == nullptr) return false;
    BindText(empty, 1, group.key);
    return db.Step(empty) == SQLITE_DONE;
  }
  const ComputedFigures figures = ComputeGroupFigures(std::move(rows));
  sqlite3_stmt* s = db.Prepare(kUpsertGroup);
  if (s == nullptr) return false;
  BindText(s, 1, group.key);
  BindText(s, 2, group.cpu_model);
  BindText(s, 3, group.architecture);
  sqlite3_bind_int(s, 4, group.threads);
  sqlite3_bind_int(s, 5, group.per_core ? 1 : 0);
  BindText(s, 6, group.workload);
  BindText(s, 7, group.version);
  BindOptional(s, 8, group.hypervisor);
  sqlite3_bind_int64(s, 9, figures.count);
  BindOptional(s, 10, figures.median);
  BindText(s, 11, figures.text);
  return db.Step(s) == SQLITE_DONE;
}

// The same for a group that exists: its row gives what the upsert needs.
bool SqliteStorage::RefreshGroupOf(SqliteConnection& db, const std::string& group_key) {
  // Reuses the same cached statement as Figures, since the cache is keyed by the constant's
  // address.
  sqlite3_stmt* s = db.Prepare(kGroupFigures);
  if (s == nullptr) return false;
  BindText(s, 1, group_key);
  const int code = db.Step(s);
  // No row also covers a group that is already empty, so deleting a hidden result from it changes
  // no figures.
  if (code == SQLITE_DONE) return true;  // no group row: nothing shown to refresh
  if (code != SQLITE_ROW) return false;
  const GroupSummary group = GroupAt(s);
  // GroupAt has already copied every column, and the reset releases the statement before
  // RefreshGroup runs its own.
  sqlite3_reset(s);
  return RefreshGroup(db, group);
}

StorageError SqliteStorage::Migrate() {
  // BEGIN IMMEDIATE makes servers that start together take turns, so each one reads the numbers
  // that earlier ones recorded before it applies anything.
  return Transaction(true, [](SqliteConnection& db) {
    if (!db.Execute(kMigrationsTableSql)) return false;
    std::vector<int> applied;
    sqlite3_stmt* s = db.Prepare(kAppliedMigrations);
    if (s == nullptr) return false;
    int code = SQLITE_ROW;
    while ((code = db.Step(s)) == SQLITE_ROW) applied.push_back(sqlite3_column_int(s, 0));
    if (code != SQLITE_DONE) return false;
    for (const Migration& step : Migrations()) {
      if (std::find(applied.begin(), applied.end(), step.number) != applied.end()) continue;
      if (!db.Execute(step.sqlite)) return false;
      sqlite3_stmt* record = db.Prepare(kRecordMigration);
      if (record == nullptr) return false;
      sqlite3_bind_int(record, 1, step.number);
      // SQLITE_STATIC keeps the pointer without copying it, so step.what must stay valid until the
      // statement is next reset and rebound.
      sqlite3_bind_text(record, 2, step.what, -1, SQLITE_STATIC);
      if (db.Step(record) != SQLITE_DONE) return false;
    }
    return true;
  });
}

// Every caller waits until a commit holding its upload has ended; none is
// answered before. One SQLite file has one writer at a time, and a commit
// with synchronous=FULL costs a sync of the log: shared by the uploads that
// queued during the last one, it is paid once for all of them.
Stored<InsertOutcome> SqliteStorage::Insert(const NewResult& added) {
  // Traced: A finds no commit running and commits the batch [A]; B and C arrive meanwhile and
  // wait. After A's batch, B swaps out [B, C] and commits both, and C wakes to find its done flag
  // set.
  QueuedInsert mine{&added, {}, false};
  std::unique_lock lock(queue_mutex_);
  queue_.push_back(&mine);
  while (!mine.done) {
    if (committing_) {
      committed_.wait(lock);
      continue;
    }
    // This thread's entry is still in queue_, because only the swap below empties it, so the batch
    // it commits always includes its own upload.
    committing_ = true;
    std::vector<QueuedInsert*> batch;
    batch.swap(queue_);
    lock.unlock();
    CommitBatch(batch);
    lock.lock();
    for (QueuedInsert* queued : batch) queued->done = true;
    committing_ = false;
    committed_.notify_all();
  }
  return mine.outcome;
}

// Two equal uploads in one batch: the first is inserted and the second finds it inside the same
// transaction, so it reports a duplicate of the first's new id.
bool SqliteStorage::InsertOne(SqliteConnection& db, QueuedInsert& queued) {
  const NewResult& added = *queued.result;
  sqlite3_stmt* find = db.Prepare(kFindHash);
  if (find == nullptr) return false;
  BindText(find, 1, added.content_hash);
  const int found = db.Step(find);
  if (found == SQLITE_ROW) {
    queued.outcome.value = {sqlite3_column_int64(find, 0), true, TextAt(find, 1)};
    // Resets the lookup so the cached statement is not left halfway through its rows.
    sqlite3_reset(find);
    return true;
  }
  if (found != SQLITE_DONE) return false;
  sqlite3_stmt* insert = db.Prepare(kInsertResult);
  if (insert == nullptr) return false;
  BindResult(insert, added);
  if (db.Step(insert) != SQLITE_DONE) return false;
  queued.outcome.value = {db.LastId(), false, added.result.group_key};
  return true;
}

void SqliteStorage::CommitBatch(const std::vector<QueuedInsert*>& batch) {
  const StorageError error = Transaction(true, [&](SqliteConnection& db) {
    std::map<std::string, GroupSummary> touched;
    for (QueuedInsert* queued : batch) {
      if (!InsertOne(db, *queued)) return false;
      if (!queued->outcome.value.duplicate) {
        // Keyed by group so a group touched by several uploads is refreshed once. Duplicates add
        // nothing and refresh no group.
        touched.try_emplace(queued->result->result.group_key, GroupOf(queued->result->result));
      }
    }
    for (const auto& [key, group] : touched) {
      if (!RefreshGroup(db, group)) return false;
    }
    return true;
  });
  // On failure every upload in the batch gets the error, including those inserted before the
  // failing one, because the rollback undid them too.
  for (QueuedInsert* queued : batch) {
    if (error) {
      queued->outcome.value = InsertOutcome{};
      queued->outcome.error = error;
    }
  }
}

Stored<DeleteOutcome> SqliteStorage::Delete(int64_t id, std::string_view token_hash) {
  Stored<DeleteOutcome> out;
  out.error = Transaction(true, [&](SqliteConnection& db) {
    sqlite3_stmt* find = db.Prepare(kFindToken);
    if (find == nullptr) return false;
    sqlite3_bind_int64(find, 1, id);
    const int found = db.Step(find);
    // An unknown id still commits, but the transaction has changed nothing.
    if (found == SQLITE_DONE) {
      out.value = DeleteOutcome::kNotFound;
      return true;
    }
    if (found != SQLITE_ROW) return false;
    // Compared with the stored hash text exactly, so a difference in case counts as a wrong token.
    if (TextAt(find, 0) != token_hash) {
      out.value = DeleteOutcome::kWrongToken;
      return true;
    }
    const std::string group_key = TextAt(find, 1);
    sqlite3_reset(find);
    sqlite3_stmt* remove = db.Prepare(kDeleteResult);
    if (remove == nullptr) return false;
    sqlite3_bind_int64(remove, 1, id);
    if (db.Step(remove) != SQLITE_DONE) return false;
    out.value = DeleteOutcome::kDeleted;
    // The result was removed above, so refreshing recomputes the figures without it or marks the
    // group empty.
    return RefreshGroupOf(db, group_key);
  });
  return out;
}

Stored<bool> SqliteStorage::Hide(int64_t id) {
  Stored<bool> out;
  out.error = Transaction(true, [&](SqliteConnection& db) {
    sqlite3_stmt* find = db.Prepare(kFindShown);
    if (find == nullptr) return false;
    sqlite3_bind_int64(find, 1, id);
    const int found = db.Step(find);
    // No shown result with this id: value stays false and the empty transaction commits.
    if (found == SQLITE_DONE) return true;
    if (found != SQLITE_ROW) return false;
    const std::string group_key = TextAt(find, 0);
    sqlite3_reset(find);
    sqlite3_stmt* hide = db.Prepare(kHideResult);
    if (hide == nullptr) return false;
    sqlite3_bind_int64(hide, 1, id);
    if (db.Step(hide) != SQLITE_DONE) return false;
    out.value = true;
    return RefreshGroupOf(db, group_key);
  });
  return out;
}

// A single statement runs in autocommit, so no Transaction is needed for a read; the same holds
// for the three readers below.
Stored<std::optional<StoredResult>> SqliteStorage::Get(int64_t id) {
  Stored<std::optional<StoredResult>> out;
  Lease db(*this);
  sqlite3_stmt* s = db->Prepare(kGetResult);
  if (s == nullptr) return {{}, ErrorOf(*db)};
  sqlite3_bind_int64(s, 1, id);
  const int code = db->Step(s);
  if (code == SQLITE_ROW) out.value = ResultAt(s);
  if (code != SQLITE_ROW && code != SQLITE_DONE) out.error = ErrorOf(*db);
  // Resetting ends the statement's read, so a pooled connection does not keep holding an old
  // snapshot of the log.
  sqlite3_reset(s);
  return out;
}

Stored<std::vector<GroupSummary>> SqliteStorage::ListGroups(std::string_view filter,
                                                            int32_t limit) {
  Stored<std::vector<GroupSummary>> out;
  Lease db(*this);
  sqlite3_stmt* s = db->Prepare(kListGroups);
  if (s == nullptr) return {{}, ErrorOf(*db)};
  BindText(s, 1, filter);
  // Bound as ?2 of kListGroups, after the filter bound three times as ?1.
  sqlite3_bind_int(s, 2, limit);
  int code = SQLITE_ROW;
  while ((code = db->Step(s)) == SQLITE_ROW) out.value.push_back(GroupAt(s));
  if (code != SQLITE_DONE) out.error = ErrorOf(*db);
  sqlite3_reset(s);
  return out;
}

Stored<std::optional<GroupFiguresRow>> SqliteStorage::Figures(std::string_view group_key) {
  Stored<std::optional<GroupFiguresRow>> out;
  Lease db(*this);
  sqlite3_stmt* s = db->Prepare(kGroupFigures);
  if (s == nullptr) return {{}, ErrorOf(*db)};
  BindText(s, 1, group_key);
  const int code = db->Step(s);
  if (code == SQLITE_ROW) {
    // Groups with no shown results match nothing, so the value stays empty.
    out.value = GroupFiguresRow{GroupAt(s), TextAt(s, 10), sqlite3_column_int64(s, 11)};
  }
  if (code != SQLITE_ROW && code != SQLITE_DONE) out.error = ErrorOf(*db);
  sqlite3_reset(s);
  return out;
}

Stored<std::optional<int64_t>> SqliteStorage::Revision(std::string_view group_key) {
  Stored<std::optional<int64_t>> out;
  Lease db(*this);
  sqlite3_stmt* s = db->Prepare(kGroupRevision);
  if (s == nullptr) return {{}, ErrorOf(*db)};
  BindText(s, 1, group_key);
  const int code = db->Step(s);
  // A reader compares this with the revision of its decoded copy, which changes with every write
  // to the group.
  if (code == SQLITE_ROW) out.value = sqlite3_column_int64(s, 0);
  if (code != SQLITE_ROW && code != SQLITE_DONE) out.error = ErrorOf(*db);
  sqlite3_reset(s);
  return out;
}

}  // namespace

// A failed open returns no storage and an error naming the file; a successful one leaves the
// checked connection pooled for the first call.
OpenedStorage OpenSqliteStorage(const std::string& file) {
  auto storage = std::make_unique<SqliteStorage>(file);
  if (std::string error = storage->Check(); !error.empty()) {
    return {nullptr, "cannot open the database " + file + ": " + error};
  }
  return {std::move(storage), {}};
}
