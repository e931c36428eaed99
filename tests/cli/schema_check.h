// Checks a JSON text against the documented result schema with Debian's
// python3-jsonschema (validate_result.py).
#pragma once

#include <string>

#include "run_program.h"

// Empty when the schema (the result's unless another is named) accepts the
// text; otherwise the validator's reasons.
inline std::string SchemaErrors(const std::string& json_text,
                                const std::string& schema = ZORVANDI_SCHEMA) {
  char path[] = "/tmp/zorvandi-cli-json-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "cannot write a temporary file";
  close(fd);
  std::ofstream(path, std::ios::binary) << json_text;
  const ProgramRun check =
      RunProgram(ZORVANDI_PYTHON, {ZORVANDI_SCHEMA_CHECK, schema, std::string(path)});
  std::remove(path);
  if (check.status == 0) return {};
  return "validator status " + std::to_string(check.status) + ": " + check.out + check.err;
}
