// OpenStorage (server/storage.h): the backend the address names. Apart
// from storage.h, so that the interface knows none of its implementations.
#include "server/storage.h"

#include "server/sqlite_storage.h"
#ifdef ZORVANDI_WITH_POSTGRESQL
#include "server/postgresql_storage.h"
#endif

namespace {

bool IsPostgresqlAddress(const std::string& address) {
  return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

}  // namespace

OpenedStorage OpenStorage(const std::string& address) {
  if (IsPostgresqlAddress(address)) {
#ifdef ZORVANDI_WITH_POSTGRESQL
    return OpenPostgresqlStorage(address);
#else
    return {nullptr, "this server was built without PostgreSQL; give it a SQLite file"};
#endif
  }
  return OpenSqliteStorage(address);
}
