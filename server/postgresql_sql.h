// Every statement the PostgreSQL storage runs, in one place. Values are
// always parameters ($1, $2, ...), bound by PQexecParams; none of these
// texts is ever built from data.
#pragma once

namespace sql {

// Each connection's own settings: a statement stuck behind a lock or a
// slow disk gives up after 15 s rather than holding a worker.
inline constexpr const char* kSessionSettings = "SET statement_timeout = '15s'";

inline constexpr const char* kBegin = "BEGIN";
inline constexpr const char* kCommit = "COMMIT";
inline constexpr const char* kRollback = "ROLLBACK";

// Migrations run in one transaction under a lock that every server of the
// database takes on the same key ($1), so two servers starting at once
// apply each step once: the second waits, then finds them applied.
inline constexpr const char* kLockMigrations = "SELECT pg_advisory_xact_lock($1)";
inline constexpr const char* kNewestMigration =
    "SELECT COALESCE(MAX(number), 0) FROM schema_migrations";
inline constexpr const char* kRecordMigration =
    "INSERT INTO schema_migrations (number, what) VALUES ($1, $2)";

// The stored fields of a result, in the order kInsertResult binds them
// after its content hash and token hash, and kGetResult reads them after
// its id.
#define ZORVANDI_RESULT_FIELDS                                                                 \
  "group_key, cpu_model, architecture, online_cpus, hypervisor, threads, per_core, workload, " \
  "version, compiler, score, run_scores, rounds, verdict, reasons, effective_speed, ran_on"

// A result whose content is stored already is not stored again; RETURNING
// then gives no row and kFindByContent finds the first one.
inline constexpr const char* kInsertResult =
    "INSERT INTO results (content_hash, token_hash, " ZORVANDI_RESULT_FIELDS
    ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, "
    "$18, $19) ON CONFLICT (content_hash) DO NOTHING RETURNING id";
inline constexpr const char* kFindByContent =
    "SELECT id, group_key FROM results WHERE content_hash = $1";

inline constexpr const char* kGetResult =
    "SELECT id, " ZORVANDI_RESULT_FIELDS " FROM results WHERE id = $1 AND hidden = 0";

#undef ZORVANDI_RESULT_FIELDS

// The group's row, made for its first result, and locked for the rest of
// the transaction by every write to the group: writes to one group take
// turns, so each computes the figures from every result committed before
// it, its own included.
inline constexpr const char* kLockNewGroup =
    "INSERT INTO groups (group_key, cpu_model, architecture, threads, per_core, workload, "
    "version, hypervisor, result_count, median, figures, revision) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0, NULL, '', 1) "
    "ON CONFLICT (group_key) DO UPDATE SET revision = groups.revision + 1";
inline constexpr const char* kLockGroup =
    "UPDATE groups SET revision = revision + 1 WHERE group_key = $1";
inline constexpr const char* kGroupScores =
    "SELECT score, verdict FROM results WHERE group_key = $1 AND hidden = 0";
inline constexpr const char* kStoreFigures =
    "UPDATE groups SET result_count = $2, median = $3, figures = $4 WHERE group_key = $1";

// Delete and hide: the result's group first (to lock it), then the change.
// The owner may delete a hidden result too; only a shown one can be hidden.
inline constexpr const char* kResultOwner =
    "SELECT group_key, token_hash FROM results WHERE id = $1";
inline constexpr const char* kShownResultGroup =
    "SELECT group_key FROM results WHERE id = $1 AND hidden = 0";
inline constexpr const char* kDeleteResult =
    "DELETE FROM results WHERE id = $1 AND token_hash = $2";
inline constexpr const char* kHideResult =
    "UPDATE results SET hidden = 1 WHERE id = $1 AND hidden = 0";

// A group as the listing and the figures show it. A group's row stays when
// its last result goes (with no results it is left out of every answer), so
// its revision only ever grows and a copy kept by revision is never stale.
#define ZORVANDI_GROUP_FIELDS                                                              \
  "group_key, cpu_model, architecture, threads, per_core, workload, version, hypervisor, " \
  "result_count, median"

// strpos rather than LIKE: the filter is plain text, its "%" and "_" no
// wildcards; strpos of "" is 1, so an empty filter lists every group.
inline constexpr const char* kListGroups =
    "SELECT " ZORVANDI_GROUP_FIELDS
    " FROM groups WHERE result_count > 0 AND (strpos(lower(cpu_model), lower($1)) > 0 OR "
    "strpos(lower(architecture), lower($1)) > 0 OR strpos(lower(version), lower($1)) > 0) "
    "ORDER BY cpu_model, group_key LIMIT $2";
inline constexpr const char* kGroupFigures =
    "SELECT " ZORVANDI_GROUP_FIELDS
    ", figures, revision FROM groups WHERE group_key = $1 AND result_count > 0";
inline constexpr const char* kGroupRevision =
    "SELECT revision FROM groups WHERE group_key = $1 AND result_count > 0";

#undef ZORVANDI_GROUP_FIELDS

}  // namespace sql
