// An uploaded result read as outside input: through the results layer's
// bounded reader, range and self-consistency checks (the same as `compare`),
// and only the fields the server keeps taken from it. The one place the
// server calls the results layer's readers.
#pragma once

#include <string>
#include <string_view>

#include "server/storage.h"

enum class UploadProblem {
  kNone,
  kNotAResult,   // not JSON, or not a zorvandi-bench result (400)
  kContradicts,  // a result outside the schema's ranges or contradicting itself (422)
};

struct ReadUpload {
  StoredResult result;  // group_key set
  // What finds the same upload again: a hash of the kept fields and the
  // time the runs began.
  std::string content_hash;
  UploadProblem problem = UploadProblem::kNone;
  std::string error;  // one sentence when there is a problem
};

ReadUpload ReadUploadedResult(std::string_view body);

// The longest architecture name kept (uname's machine is short: "x86_64").
inline constexpr std::size_t kMaxArchitectureBytes = 32;
