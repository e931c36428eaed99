// Where and when a result's runs were made, written and read alike:
// "started_at" (UTC) and the "host" object.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "measure/host_facts.h"

struct ResultRecord;

void AddWhereAndWhen(const ResultRecord& record, nlohmann::ordered_json& json);

// Where and when, as AddWhereAndWhen wrote them; fields of another type
// are taken as absent.
void ReadWhereAndWhen(const nlohmann::json& json, std::string& started_at, HostFacts& host);
