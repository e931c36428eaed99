// The step from JSON read within bounds to a result, shared by the readers
// of text and of files. Only the results layer's own files include it.
#pragma once

#include <string>

#include "results/json_input.h"
#include "results/result_json.h"

// The result in `input`, or input's error, or why it is not one that can be
// compared (ParseResult in results/result_json.h).
LoadedResult ResultOf(const JsonInput& input, std::string label);
