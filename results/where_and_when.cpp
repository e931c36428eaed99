/*
 * Writes a result's start time and host facts into JSON, and reads them back. Both directions walk
 * the one table kHostFields, so a field added there is written and read alike. AddWhereAndWhen
 * writes "started_at" as UTC text, or null when unset. ReadWhereAndWhen takes only values that are
 * text and leaves its outputs untouched for anything absent or of another type.
 */
#include "results/where_and_when.h"

#include "results/result_checks.h"
#include "results/result_fields.h"
#include "results/result_record.h"
#include "results/utc_time.h"

void AddWhereAndWhen(const ResultRecord& record, nlohmann::ordered_json& json) {
  json[kStartedAtField] = record.started_at ? nlohmann::ordered_json(UtcText(*record.started_at))
                                            : nlohmann::ordered_json();
  nlohmann::ordered_json host = nlohmann::ordered_json::object();
  for (const HostField& field : kHostFields) {
    const std::string& value = record.host.*field.member;
    // A field marked `always` is written even when empty; the rest are left out of "host" when
    // empty.
    if (field.always || !value.empty()) host[field.name] = value;
  }
  json[kHostField] = host;
}

void ReadWhereAndWhen(const nlohmann::json& json, std::string& started_at, HostFacts& host) {
  if (IsText(json, kStartedAtField)) started_at = json[kStartedAtField];
  if (!json.contains(kHostField) || !json[kHostField].is_object()) return;
  const nlohmann::json& object = json[kHostField];
  for (const HostField& field : kHostFields) {
    if (IsText(object, field.name)) host.*field.member = object[field.name];
  }
}
