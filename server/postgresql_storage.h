// The storage in a PostgreSQL database that any number of servers share:
// connections from libpq kept in a pool, each call one transaction, the
// writes to one group taking turns on the group's row, and the migrations
// applied under an advisory lock so that servers starting at once apply each
// step once. While the database cannot be reached, every call fails with
// StorageFailure::kUnavailable; the next call after it returns connects
// again.
#pragma once

#include <string>

#include "server/storage.h"

// `address` is a libpq connection URI, "postgresql://..." or "postgres://...".
// Fails when the first connection cannot be made.
OpenedStorage OpenPostgresqlStorage(const std::string& address);
