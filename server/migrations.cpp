/*
 * Holds the schema steps that each backend applies. One macro writes step 1's statements for both
 * databases from a single column list, joined by adjacent string literals. Only the id column
 * differs between the two texts, so SQLite and PostgreSQL get the same tables, columns and
 * indexes. Migrations() exposes the array, in number order, to the backends.
 */
#include "server/migrations.h"

#include <array>

namespace {

// Step 1: the results, and a row per group with its figures kept up to
// date by every write to the group (server/group_figures.h). A result keeps
// only the fields of StoredResult; a hidden one stays but is left out of
// every answer and figure. Lists (run scores, reasons) are JSON arrays.
#define ZORVANDI_RESULTS_COLUMNS(id_column)                                       \
  "CREATE TABLE results (" id_column                                              \
  ","                                                                             \
  "content_hash TEXT NOT NULL UNIQUE,"                                            \
  "token_hash TEXT NOT NULL,"                                                     \
  "hidden INTEGER NOT NULL DEFAULT 0,"                                            \
  "group_key TEXT NOT NULL,"                                                      \
  "cpu_model TEXT NOT NULL,"                                                      \
  "architecture TEXT NOT NULL,"                                                   \
  "online_cpus INTEGER NOT NULL,"                                                 \
  "hypervisor INTEGER,"                                                           \
  "threads INTEGER NOT NULL,"                                                     \
  "per_core INTEGER NOT NULL,"                                                    \
  "workload TEXT NOT NULL,"                                                       \
  "version TEXT NOT NULL,"                                                        \
  "compiler TEXT NOT NULL,"                                                       \
  "score DOUBLE PRECISION NOT NULL,"                                              \
  "run_scores TEXT NOT NULL,"                                                     \
  "rounds BIGINT NOT NULL,"                                                       \
  "verdict TEXT NOT NULL,"                                                        \
  "reasons TEXT NOT NULL,"                                                        \
  "effective_speed DOUBLE PRECISION,"                                             \
  "ran_on TEXT NOT NULL);"                                                        \
  "CREATE INDEX results_by_group ON results (group_key, hidden, score, verdict);" \
  "CREATE TABLE groups ("                                                         \
  "group_key TEXT PRIMARY KEY,"                                                   \
  "cpu_model TEXT NOT NULL,"                                                      \
  "architecture TEXT NOT NULL,"                                                   \
  "threads INTEGER NOT NULL,"                                                     \
  "per_core INTEGER NOT NULL,"                                                    \
  "workload TEXT NOT NULL,"                                                       \
  "version TEXT NOT NULL,"                                                        \
  "hypervisor INTEGER,"                                                           \
  "result_count BIGINT NOT NULL,"                                                 \
  "median DOUBLE PRECISION,"                                                      \
  "figures TEXT NOT NULL,"                                                        \
  "revision BIGINT NOT NULL);"                                                    \
  "CREATE INDEX groups_by_model ON groups (cpu_model)"

// One step so far, numbered 1, the same macro expanded twice: AUTOINCREMENT for SQLite, BIGSERIAL
// for PostgreSQL. The UNIQUE content_hash is what kInsertResult's ON CONFLICT (content_hash)
// relies on. results_by_group starts with the group_key and hidden columns that the group queries
// filter on. groups_by_model is on the cpu_model column that the listing orders by. A new step is
// added here with the next number and both texts.
constexpr std::array kMigrations{
    Migration{1, "results and groups",
              ZORVANDI_RESULTS_COLUMNS("id INTEGER PRIMARY KEY AUTOINCREMENT"),
              ZORVANDI_RESULTS_COLUMNS("id BIGSERIAL PRIMARY KEY")},
};

#undef ZORVANDI_RESULTS_COLUMNS

}  // namespace

// The array is a constexpr with static storage, so the span stays valid for the whole run.
std::span<const Migration> Migrations() { return kMigrations; }
