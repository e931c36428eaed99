// zorvandi-server from its command line to its exit status: open and
// migrate the database, serve until SIGTERM or SIGINT.
#pragma once

#include <string>
#include <vector>

// 0 after a stop by signal, 1 when the database or the address cannot be
// used, 2 for a wrong command line.
int RunServer(const std::vector<std::string>& arguments);
