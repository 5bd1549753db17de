/*
 * Turns a list of text records into one string and back. serialize joins the values of each record
 * and then the records; deserialize splits at the same two levels and lays the values over copies
 * of a prototype. Values enter a record through setValue, which strips both delimiters, so the
 * joined text splits again at the intended places.
 */
#include "mechanical/serialization/qvserialize.h"

#include <wirebench/errors.h>

#include <algorithm>

#include "mechanical/core/error.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

constexpr std::string_view kValueDelimiter = "$";
constexpr std::string_view kRecordDelimiter = "#";

/// How much text a block can store, in units of 1024 characters.
constexpr size_t kCapacity = 28;

/// An empty text has no pieces; a delimiter at the end gives an empty last piece.
std::vector<std::string_view> splitString(std::string_view delimiter, std::string_view text) {
  std::vector<std::string_view> pieces;
  // With no delimiter left, find gives npos, which min turns into the text's length. For "a$",
  // begin goes 0, 2, 3: the pass at 2 equals the size and still adds the empty last piece.
  for (size_t begin = 0; !text.empty() && begin <= text.size();) {
    const size_t end = std::min(text.find(delimiter, begin), text.size());
    pieces.push_back(text.substr(begin, end - begin));
    begin = end + delimiter.size();
  }
  return pieces;
}

}  // namespace

QVSerialize::QVSerialize(std::span<const std::string_view> values) : fValues(values.size()) {
  for (size_t i = 0; i < values.size(); ++i) setValue(i, values[i]);
}

const std::string& QVSerialize::getValue(size_t idx) const {
  qvAssert(idx < getNumValues(), "idx < getNumValues()");
  return fValues[idx];
}

void QVSerialize::setValue(size_t idx, std::string_view text) {
  qvAssert(idx < getNumValues(), "idx < getNumValues()");
  std::string value(text);
  std::erase_if(value, [](char c) { return c == kValueDelimiter[0] || c == kRecordDelimiter[0]; });
  fValues[idx] = std::move(value);
}

std::string QVSerialize::serialize(std::span<const QVSerialize> records) {
  std::vector<std::string> pieces;
  for (const QVSerialize& record : records) pieces.push_back(join(record.fValues, kValueDelimiter));
  std::string text = join(pieces, kRecordDelimiter);
  // Above 28 * 1024 = 28672 characters it only warns; the text is returned whole.
  if (text.size() > kCapacity * 1024) wbWarning(MC_MaskStringTooLong, {std::to_string(kCapacity)});
  return text;
}

std::vector<QVSerialize> QVSerialize::deserialize(std::string_view text, const QVSerialize& prototype) {
  std::vector<QVSerialize> records;
  for (const std::string_view piece : splitString(kRecordDelimiter, text)) {
    QVSerialize& record = records.emplace_back(prototype);
    const auto values = splitString(kValueDelimiter, piece);
    for (size_t i = 0; i < std::min(values.size(), record.getNumValues()); ++i) record.setValue(i, values[i]);
  }
  return records;
}

}  // namespace mech
