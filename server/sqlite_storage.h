// The storage in one SQLite file: WAL, synchronous=FULL, a busy timeout,
// one connection per thread.
#pragma once

#include <string>

#include "server/storage.h"

OpenedStorage OpenSqliteStorage(const std::string& file);
