// Reading a result's JSON field by field: each field read by its writer's
// name (results/result_fields.h), the first wrong one named in one line.
// Only the results layer's own readers include this header.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "results/result_checks.h"

// A field's value, or why it is not one of the kind asked for.
class FieldReader {
 public:
  const std::string& error() const { return error_; }

  bool Fail(const std::string& path, const char* kind) {
    if (error_.empty()) error_ = SchemaError(path, kind);
    return false;
  }

  const nlohmann::json* Field(const nlohmann::json& object, const char* key,
                              const std::string& path) {
    if (!object.is_object() || !object.contains(key)) {
      Fail(path, "present");
      return nullptr;
    }
    return &object[key];
  }

  template <typename T>
  bool Read(const nlohmann::json& object, const char* key, const std::string& path, T& value) {
    const nlohmann::json* field = Field(object, key, path);
    if (field == nullptr) return false;
    if constexpr (std::is_same_v<T, bool>) {
      if (!field->is_boolean()) return Fail(path, "true or false");
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!field->is_string()) return Fail(path, "a text");
    } else if constexpr (std::is_integral_v<T>) {
      if (!field->is_number_integer()) return Fail(path, "a whole number");
      const bool fits =
          field->is_number_unsigned()
              ? field->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
              : field->get<int64_t>() >= std::numeric_limits<T>::min() &&
                    field->get<int64_t>() <= std::numeric_limits<T>::max();
      if (!fits) return Fail(path, "a whole number in range");
    } else {
      if (!field->is_number() || !std::isfinite(field->get<double>())) {
        return Fail(path, "a finite number");
      }
    }
    value = field->get<T>();
    return true;
  }

  // A number or null; absent is null too.
  template <typename T>
  bool ReadNullable(const nlohmann::json& object, const char* key, const std::string& path,
                    std::optional<T>& value) {
    value.reset();
    if (!object.contains(key) || object[key].is_null()) return true;
    T figure{};
    if (!Read(object, key, path, figure)) return false;
    value = figure;
    return true;
  }

  // A list of `size` elements (any size when `size` is npos).
  const nlohmann::json* List(const nlohmann::json& object, const char* key, const std::string& path,
                             std::size_t size) {
    const nlohmann::json* field = Field(object, key, path);
    if (field == nullptr) return nullptr;
    if (!field->is_array() || (size != std::string::npos && field->size() != size)) {
      Fail(path, size == std::string::npos ? "a list" : "a list of one entry per thread");
      return nullptr;
    }
    return field;
  }

  bool ReadTexts(const nlohmann::json& object, const char* key, const std::string& path,
                 std::vector<std::string>& texts) {
    const nlohmann::json* list = List(object, key, path, std::string::npos);
    if (list == nullptr) return false;
    for (const nlohmann::json& text : *list) {
      if (!text.is_string()) return Fail(path, "a list of texts");
      texts.push_back(text.get<std::string>());
    }
    return true;
  }

 private:
  std::string error_;
};

inline std::string Indexed(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

inline std::string Member(const std::string& path, const char* key) { return path + "." + key; }

struct LoadedRecord;
struct ResultRecord;

// Steps of the whole record's reader (results/record_reader.h) that the
// history's reader takes as well: "saved_at", and which program made the
// result and where and when it ran.
bool ReadSavedAt(const nlohmann::json& json, FieldReader& reader, ResultRecord& record);
bool ReadNewerFields(const nlohmann::json& json, FieldReader& reader, LoadedRecord& loaded);
