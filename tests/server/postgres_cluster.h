// A throwaway PostgreSQL 15 cluster for a test, through
// tests/server/postgres_cluster.sh (whose path the build hands in as
// ZORVANDI_POSTGRES_CLUSTER): made and started in a fresh temporary folder,
// reachable only on a private Unix socket, removed when the object goes.
// It can be stopped and started again on the same data mid-test.
//
//   PostgresCluster cluster;
//   if (cluster.Skipped()) GTEST_SKIP() << cluster.Message();
//   ASSERT_TRUE(cluster.Running()) << cluster.Message();
//   ... cluster.Address() ... cluster.Stop() ... cluster.Start() ...
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifndef ZORVANDI_POSTGRES_CLUSTER
#error "the build hands the path of postgres_cluster.sh in as ZORVANDI_POSTGRES_CLUSTER"
#endif

class PostgresCluster {
 public:
  PostgresCluster() { Create(); }
  ~PostgresCluster() {
    if (!folder_.empty()) Run("remove " + Quoted(folder_));
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // The script said this machine cannot hold a cluster (no PostgreSQL 15, or
  // root without a postgres user); Message() says why.
  bool Skipped() const { return skipped_; }
  bool Running() const { return running_; }
  // Why it was skipped or failed, or what a stop or start said.
  const std::string& Message() const { return message_; }
  // The libpq address of the cluster's database, as --db takes it.
  const std::string& Address() const { return address_; }
  const std::string& Folder() const { return folder_; }

  // Another empty database in the cluster, `name` of lower-case letters,
  // digits and _; its address, or "" (and Message() says why).
  std::string NewDatabase(const std::string& name) {
    const Outcome made = Run("newdb " + Quoted(folder_) + " " + Quoted(name));
    return made.ok ? Trimmed(made.out) : std::string();
  }

  // Stops the cluster (fast shutdown: open connections are cut) keeping its
  // data, and starts it again; each says whether it worked.
  bool Stop() {
    running_ = !Run("stop " + Quoted(folder_)).ok;
    return !running_;
  }
  bool Start() {
    running_ = Run("start " + Quoted(folder_)).ok;
    return running_;
  }

 private:
  static constexpr int kSkipStatus = 77;

  struct Outcome {
    bool ok = false;
    int status = -1;
    std::string out;
  };

  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

  void Create() {
    const Outcome made = Run("create");
    skipped_ = made.status == kSkipStatus;
    if (!made.ok) return;
    folder_ = Trimmed(made.out);
    const Outcome uri = Run("uri " + Quoted(folder_));
    address_ = Trimmed(uri.out);
    running_ = uri.ok && !address_.empty();
  }

  // Runs the script with `arguments`, its standard error kept in message_.
  Outcome Run(const std::string& arguments) {
    char error_path[] = "/tmp/zorvandi-postgres-stderr.XXXXXX";
    const int error_fd = mkstemp(error_path);
    if (error_fd >= 0) close(error_fd);
    const std::string command = std::string("bash '") + ZORVANDI_POSTGRES_CLUSTER + "' " +
                                arguments + " 2>" + Quoted(error_path);
    Outcome outcome;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::array<char, 512> buffer;
      std::size_t read = 0;
      while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.out.append(buffer.data(), read);
      const int wait_status = pclose(pipe);
      outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
      outcome.ok = outcome.status == 0;
    }
    std::ifstream error_file(error_path);
    std::ostringstream error_text;
    error_text << error_file.rdbuf();
    std::remove(error_path);
    message_ = Trimmed(error_text.str());
    if (!outcome.ok && message_.empty())
      message_ = "postgres_cluster.sh " + arguments + " failed with status " +
                 std::to_string(outcome.status) + ".";
    return outcome;
  }

  static std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  std::string folder_;
  std::string address_;
  std::string message_;
  bool skipped_ = false;
  bool running_ = false;
};
