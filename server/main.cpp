// zorvandi-server: the results server (server/run_server.h).
#include <string>
#include <vector>

#include "server/run_server.h"

int main(int argc, char** argv) {
  return RunServer(std::vector<std::string>(argv + 1, argv + argc));
}
