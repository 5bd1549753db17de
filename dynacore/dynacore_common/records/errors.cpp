#include "dynacore/dynacore_common/records/errors.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "common/records/engine_exports.h"
#include "common/report/assertion_report.h"

namespace dynacore {
namespace {

EngineErrorRecord engineRecord;

/// Copies the format into `text`, as far as it fits, with a number in place of each "%i".
void formatMessage(std::string_view format, std::initializer_list<int> numbers,
                   char (&text)[ENGINE_ERROR_MESSAGE_SIZE]) {
  constexpr std::string_view kNumber = "%i";
  char* next = std::begin(text);
  char* const last = std::end(text) - 1;
  const auto append = [&](std::string_view piece) { next += piece.copy(next, last - next); };

  for (const int number : numbers) {
    const std::size_t place = format.find(kNumber);
    if (place == std::string_view::npos) break;
    char digits[16];
    append(format.substr(0, place));
    append({digits, std::to_chars(std::begin(digits), std::end(digits), number).ptr});
    format.remove_prefix(place + kNumber.size());
  }
  append(format);
  *next = '\0';
}

}  // namespace

const char* EngineError::what() const noexcept {
  return engineRecord.message != nullptr ? engineRecord.message : kUnexplainedError;
}

EngineError setErrorMsg(const char* format, std::initializer_list<const char*> blockNames,
                        std::initializer_list<int> numbers) {
  clearErrorMsg();
  formatMessage(format, numbers, engineRecord.text);
  engineRecord.message = engineRecord.text;
  std::copy_n(blockNames.begin(), std::min(blockNames.size(), std::size(engineRecord.blockNames)),
              engineRecord.blockNames);
  return {};
}

void clearErrorMsg() {
  engineRecord.message = nullptr;
  std::ranges::fill(engineRecord.blockNames, nullptr);
}

EngineError insufficientMemory(const char* blockName) {
  if (blockName == nullptr) {
    return setErrorMsg("Error originates in a Mechanical model. Insufficient memory for data structure allocation.");
  }
  return setErrorMsg("Error originates in Mechanical block %s. Insufficient memory for data structure allocation.",
                     {blockName});
}

void engineAssert(const char* condition, const char* message, std::source_location where) {
  common::engineAssert(condition, message, where.file_name(), static_cast<int>(where.line()));
}

void engineForcedAssert(const char* condition, const char* message, std::source_location where) {
  common::printForcedAssertionReport(where.file_name(), static_cast<int>(where.line()), condition, message);
}

}  // namespace dynacore

EngineErrorRecord* getErrorMsg() { return &dynacore::engineRecord; }
