/*
 * Converts JSON values to dialog texts, and cuts the text of a record list back into its fields.
 * dialogText picks a converter by the entry's kind; recordText calls it again for each field that
 * is given, so a field obeys the same rules as a parameter of its kind. Fields are joined with $
 * and records with #, and splitRecords undoes this without copying. Refused values throw
 * std::invalid_argument.
 */
#include "host/diagram/dialog.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"

namespace host {
namespace {

constexpr char kFieldSeparator = '$';
constexpr char kRecordSeparator = '#';

[[noreturn]] void refuseType(const Entry& entry, const Json& value, std::string_view expected) {
  constexpr std::size_t kLongestShown = 60;
  // A value whose line is longer than 60 bytes is named by its JSON type instead, as in "this
  // array".
  const std::string shown = jsonLine(value);
  throw std::invalid_argument(inQuotes(entry.name) + " must be " + std::string(expected) + ", not " +
                              (shown.size() > kLongestShown ? std::string("this ") + value.type_name() : shown));
}

std::string plainText(const Entry& entry, const Json& value) {
  if (!value.is_string()) {
    refuseType(entry, value, "a text");
  }
  return value.get<std::string>();
}

std::string choiceText(const Entry& entry, const Json& value) {
  std::string text = plainText(entry, value);
  if (std::ranges::find(entry.choices, text) == entry.choices.end()) {
    std::string offered;
    for (const std::string_view choice : entry.choices) {
      offered += (offered.empty() ? "" : ", ") + inQuotes(choice);
    }
    throw std::invalid_argument(inQuotes(entry.name) + " cannot be " + inQuotes(text) + "; it is one of " + offered);
  }
  return text;
}

std::string switchText(const Entry& entry, const Json& value, const char* on, const char* off) {
  if (!value.is_boolean()) {
    refuseType(entry, value, "true or false");
  }
  return value.get<bool>() ? on : off;
}

bool isRow(const Json& value) {
  // An empty list counts as a row, because all_of holds when there are no elements.
  return value.is_array() && std::ranges::all_of(value, [](const Json& element) { return element.is_number(); });
}

std::string numbersText(const Entry& entry, const Json& value) {
  if (value.is_number()) {
    return formatNumber(value.get<double>());
  }
  if (isRow(value)) {
    return formatMatrix(1, value.get<std::vector<double>>());
  }
  // The empty list was already taken as a row above, so front() exists whenever this runs.
  const auto fits = [&](const Json& row) { return isRow(row) && row.size() == value.front().size(); };
  if (!value.is_array() || !std::ranges::all_of(value, fits)) {
    refuseType(entry, value, "a number, a list of numbers or a list of equally long rows");
  }
  // Row after row: [[1,2],[3,4]] becomes 1, 2, 3, 4, and the row count of 2 passed below restores
  // the shape.
  std::vector<double> values;
  for (const Json& row : value) {
    for (const Json& number : row) {
      values.push_back(number.get<double>());
    }
  }
  return formatMatrix(value.size(), values);
}

std::string recordText(const Entry& entry, const Json& record) {
  const std::vector<Entry>& fields = entry.recordType->fields;
  // Unknown names are refused first, because the loop further down looks up only the fields of the
  // type and would silently pass over a misspelt one.
  for (const auto& [name, value] : record.get_ref<const Json::object_t&>()) {
    if (findEntry(fields, name) == nullptr) {
      throw std::invalid_argument("unknown field " + inQuotes(name) + " in " + inQuotes(entry.name));
    }
  }
  std::string text;
  for (const Entry& field : fields) {
    const auto given = record.find(field.name);
    const std::string part = given == record.end() ? std::string(field.defaultText) : dialogText(field, *given);
    // There is no escape for the separators, so a part that held one would come back from
    // splitRecords as two fields or two records. Defaults are checked as well.
    if (part.find(kFieldSeparator) != std::string::npos || part.find(kRecordSeparator) != std::string::npos) {
      throw std::invalid_argument(inQuotes(part) + " in " + inQuotes(entry.name) + " must hold neither $ nor #");
    }
    text += part;
    text += kFieldSeparator;
  }
  // Drops the separator after the last field, so "a$b$" becomes "a$b". The record type must have
  // at least one field, or there would be nothing to drop.
  text.pop_back();
  return text;
}

std::string recordsText(const Entry& entry, const Json& value) {
  if (!value.is_array() || !std::ranges::all_of(value, [](const Json& record) { return record.is_object(); })) {
    refuseType(entry, value, "a list of objects");
  }
  std::string text;
  for (const Json& record : value) {
    if (!text.empty()) {
      text += kRecordSeparator;
    }
    text += recordText(entry, record);
  }
  return text;
}

/// An empty text has no pieces.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  // For "a$b" the starts are 0 and 2, and 4 ends the loop. A trailing separator gives an empty
  // last piece: "a$" yields "a" and "", since start 2 still equals the size.
  for (std::size_t start = 0; !text.empty() && start <= text.size(); start += pieces.back().size() + 1) {
    pieces.push_back(text.substr(start, text.find(separator, start) - start));
  }
  return pieces;
}

}  // namespace

std::string dialogText(const Entry& entry, const Json& value) {
  switch (entry.kind) {
    case EntryKind::kChoice: return choiceText(entry, value);
    case EntryKind::kOnOff: return switchText(entry, value, "on", "off");
    case EntryKind::kTrueFalse: return switchText(entry, value, "true", "false");
    case EntryKind::kNumbers: return numbersText(entry, value);
    case EntryKind::kRecords: return recordsText(entry, value);
    case EntryKind::kText: break;
  }
  return plainText(entry, value);
}

bool Record::enabled() const {
  const Entry* field = findEntry(type->fields, type->enablingField);
  // The field's position in the type is also its position in the record. A type in which no field
  // has the enabling name has all its records enabled.
  return field == nullptr || fields[field - type->fields.data()] == "true";
}

std::vector<Record> splitRecords(const RecordType& type, std::string_view text) {
  std::vector<Record> records;
  for (const std::string_view piece : split(text, kRecordSeparator)) {
    std::vector<std::string_view> fields = split(piece, kFieldSeparator);
    // The size is the index of the next missing field, so defaults are added in field order.
    while (fields.size() < type.fields.size()) {
      fields.push_back(type.fields[fields.size()].defaultText);
    }
    records.push_back({&type, std::move(fields)});
  }
  return records;
}

}  // namespace host
