// The results server's storage: one interface, one implementation per
// database (SQLite in a file, PostgreSQL through libpq), chosen at start from
// the database's address. What is stored is only what grouping and showing a
// result need (StoredResult); nothing that names a person or a machine ever
// reaches it.
//
// Every call may come from several threads at once; an implementation keeps
// its own connections. Each call is one transaction: a write is committed
// before the call returns success, and a call that fails leaves nothing
// half-done. No exception leaves a call: a database that cannot be reached
// (or a query that fails) comes back as a StorageError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is kept of one result.
struct StoredResult {
  int64_t id = 0;            // set by the storage
  std::string group_key;     // GroupKeyOf (server/groups.h)
  std::string cpu_model;     // as the result gave it
  std::string architecture;  // uname's machine, e.g. "x86_64"; "" unknown
  int32_t online_cpus = 1;
  std::optional<bool> hypervisor;  // none: unknown
  int32_t threads = 1;
  bool per_core = false;
  std::string workload;  // the round's workload, e.g. "zorvandi-round/1"
  std::string version;   // the program's
  std::string compiler;
  double score = 0;
  std::vector<double> run_scores;
  int64_t rounds = 0;
  std::string verdict;  // the result's health verdict: "clean", "disturbed", ...
  std::vector<std::string> reasons;
  std::optional<double> effective_speed;
  std::string ran_on;  // the day the runs began, "2026-12-13"; "" unknown

  bool operator==(const StoredResult&) const = default;
};

// A result on its way in: the stored fields, the key that finds the same
// upload again (a hash of its canonical content, hex) and the hash of its
// delete token (hex; the token itself is never stored).
struct NewResult {
  StoredResult result;
  std::string content_hash;
  std::string token_hash;
};

// One group as the listing shows it.
struct GroupSummary {
  std::string key;
  std::string cpu_model;  // normalised
  std::string architecture;
  int32_t threads = 1;
  bool per_core = false;
  std::string workload;
  std::string version;
  std::optional<bool> hypervisor;
  int64_t count = 0;             // results shown, disturbed ones included
  std::optional<double> median;  // of the reference distribution
};

// A group with its figures as they were stored by the last write to it
// (server/group_figures.h reads `figures_text`). `revision` grows with every
// write to the group, so a reader may keep a decoded copy until it changes.
struct GroupFiguresRow {
  GroupSummary summary;
  std::string figures_text;
  int64_t revision = 0;
};

enum class StorageFailure {
  kNone,
  kUnavailable,  // the database cannot be reached (503)
  kBroken,       // a query failed otherwise (500)
};

struct StorageError {
  StorageFailure failure = StorageFailure::kNone;
  std::string message;  // one sentence for the server's log, not for clients
  explicit operator bool() const { return failure != StorageFailure::kNone; }
};

// A value or the reason there is none.
template <typename T>
struct Stored {
  T value{};
  StorageError error;
};

struct InsertOutcome {
  int64_t id = 0;
  bool duplicate = false;  // the same upload was stored before; `id` is its id
  std::string group_key;
};

enum class DeleteOutcome { kDeleted, kNotFound, kWrongToken };

class Storage {
 public:
  virtual ~Storage() = default;

  // Brings the schema up to the newest migration (server/migrations.h),
  // each step once even when several servers start at once.
  virtual StorageError Migrate() = 0;

  // Stores the result and refreshes its group's figures in one transaction;
  // an upload whose content hash is stored already gives that result's id.
  virtual Stored<InsertOutcome> Insert(const NewResult& result) = 0;

  // Removes the result whose token hashes to `token_hash`, and takes it out
  // of its group's figures, in one transaction.
  virtual Stored<DeleteOutcome> Delete(int64_t id, std::string_view token_hash) = 0;

  // The operator's removal: the result stays but is left out of every answer
  // and figure. False when there is no such result.
  virtual Stored<bool> Hide(int64_t id) = 0;

  // A shown result.
  virtual Stored<std::optional<StoredResult>> Get(int64_t id) = 0;

  // The groups whose normalised CPU model, architecture or version holds
  // `filter` (any case; all for ""), by CPU model, at most `limit`.
  virtual Stored<std::vector<GroupSummary>> ListGroups(std::string_view filter, int32_t limit) = 0;

  // A group's stored figures; none for a group without shown results.
  virtual Stored<std::optional<GroupFiguresRow>> Figures(std::string_view group_key) = 0;

  // Only a group's revision, for a reader that keeps figures decoded.
  virtual Stored<std::optional<int64_t>> Revision(std::string_view group_key) = 0;
};

// The storage the address names: "postgresql://..." or "postgres://..." a
// PostgreSQL database, anything else a SQLite file (created when missing).
// Nothing and the reason when it cannot be opened. Migrate() is the caller's
// next step.
struct OpenedStorage {
  std::unique_ptr<Storage> storage;
  std::string error;
};
OpenedStorage OpenStorage(const std::string& address);
