// Times in a result's JSON: UTC to the second, "2026-12-13T05:30:12Z".
#pragma once

#include <ctime>
#include <optional>
#include <string>

std::string UtcText(std::time_t time);

// The time `text` gives as UtcText writes it, or nothing.
std::optional<std::time_t> UtcTime(const std::string& text);
