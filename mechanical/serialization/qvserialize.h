#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mech {

/// A record of text fields, as dialog parameters hold lists of them: values joined by '$', records by '#'. There is no
/// quoting, so a value never contains either character.
class QVSerialize {
 public:
  explicit QVSerialize(std::span<const std::string_view> values);
  QVSerialize(std::initializer_list<std::string_view> values) : QVSerialize(std::span(values)) {}

  size_t getNumValues() const { return fValues.size(); }
  const std::string& getValue(size_t idx) const;
  /// Stores `text` without its '$' and '#' characters.
  void setValue(size_t idx, std::string_view text);

  /// The text of a list. Warns when it is longer than a block can store.
  static std::string serialize(std::span<const QVSerialize> records);
  /// The records of a list's text. Missing values keep those of `prototype`, and surplus values are dropped.
  static std::vector<QVSerialize> deserialize(std::string_view text, const QVSerialize& prototype);

 private:
  std::vector<std::string> fValues;
};

/// Shows a record type to the host: a registry class `name` with one property for each field, and the methods
/// "serialize", "deserialize" and "create" + `name` of the class "QVSerializer". Returns true, to suit a static
/// initialiser.
bool registerSerializeRecord(const std::string& name, const std::vector<std::string>& fieldNames,
                             const QVSerialize& prototype);

}  // namespace mech
