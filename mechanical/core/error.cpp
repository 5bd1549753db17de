#include "mechanical/core/error.h"

#include <numerion/hq.h>

#include <algorithm>

#include "common/report/assertion_report.h"

namespace mech {

const char* ErrExcept::getArgument(std::size_t i) const {
  qvAssert(i < Message::kMaxArguments, "i < 4");
  return fMessage.arguments()[i];
}

void ErrExcept::addObject(WBObject* object) {
  if (fObjects.size() < kMaxObjects && std::ranges::find(fObjects, object) == fObjects.end()) {
    fObjects.push_back(object);
  }
  for (ErrExcept& nested : fNested) {
    nested.addObject(object);
  }
}

WBError* ErrExcept::hostError() const {
  if (!fHostError) {
    const auto texts = fMessage.arguments();
    fHostError = wbObjectError(fObjects.data(), static_cast<int>(fObjects.size()), fMessage.id(), texts[0], texts[1],
                               texts[2], texts[3]);
    for (const ErrExcept& nested : fNested) {
      fHostError = nested.hostError();
    }
  }
  return fHostError;
}

void accumulateError(std::optional<ErrExcept>& slot, ErrExcept error) {
  if (slot) {
    slot->addNested(std::move(error));
  } else {
    slot = std::move(error);
  }
}

WBError* QVMallocError::hostError() const { return wbObjectError(nullptr, 0, MC_MallocError); }

void throwMallocError() { throw QVMallocError(); }

QVAssertion::QVAssertion(const char* file, int line, const char* condition, const char* message) {
  common::printAssertionReport(file, line, condition, message);
}

void failAssertion(std::string_view condition, std::string_view message, std::source_location where) {
  const std::string conditionText(condition);
  const std::string messageText(message);
  throw QVAssertion(where.file_name(), static_cast<int>(where.line()),
                    condition.empty() ? nullptr : conditionText.c_str(),
                    message.empty() ? nullptr : messageText.c_str());
}

void reportForcedAssertion(const char* title, const char* file, int line, const char* message) {
  if (hqIsSignalThread()) {
    hqReportAssertion(title, file, line, message);
  }
}

}  // namespace mech
