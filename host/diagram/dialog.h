// A dialog holds every value as text. These functions lead from a model file's values to those texts, and back to the
// records inside them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/diagram/json.h"
#include "host/diagram/library.h"

namespace host {

/// Throws std::invalid_argument, naming the offending word, for a value that the entry does not offer.
std::string dialogText(const Entry& entry, const Json& value);

/// One record of a list, with a text for every field of its type.
struct Record {
  const RecordType* type = nullptr;
  std::vector<std::string_view> fields;

  std::string_view name() const { return fields[type->nameField]; }
  bool enabled() const;
};

/// The records point into `text`. Fields that a record leaves out at its end have their defaults.
std::vector<Record> splitRecords(const RecordType& type, std::string_view text);

}  // namespace host
