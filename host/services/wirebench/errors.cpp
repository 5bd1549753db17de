#include <wirebench/errors.h>

#include <array>
#include <list>
#include <span>
#include <utility>

#include <numerion/hq.h>
#include <numerion/kub.h>
#include <wirebench/object.h>

namespace {

/// A list, because the plug-ins hold the addresses of its entries.
std::list<WBError> recordedErrors;
WBWarningHandler warningHandler;

std::string textOf(const char* argument) { return argument == nullptr ? "" : argument; }

}  // namespace

WBError* wbObjectError(WBObject* const* objects, int count, uint32_t messageId, const char* argument1,
                       const char* argument2, const char* argument3, const char* argument4) {
  const std::array arguments{textOf(argument1), textOf(argument2), textOf(argument3), textOf(argument4)};
  WBError error{messageId, hq_sprintm(hqGetMessageContext(), messageId, arguments)};
  for (const WBObject* object : std::span(objects, count)) {
    if (object != nullptr) {
      error.blocks.push_back(object->fullName());
    }
  }
  return &recordedErrors.emplace_back(std::move(error));
}

void wbWarning(uint32_t messageId, const std::vector<std::string>& arguments) {
  const std::string message = hq_sprintm(hqGetMessageContext(), messageId, arguments);
  if (warningHandler) {
    warningHandler(messageId, message);
  } else {
    kubWarnMsgTxt(message);
  }
}

bool wbErrorsPending() { return !recordedErrors.empty(); }

std::vector<WBError> wbTakeErrors() {
  const std::list<WBError> taken = std::exchange(recordedErrors, {});
  return {taken.begin(), taken.end()};
}

WBWarningHandler wbSetWarningHandler(WBWarningHandler handler) {
  return std::exchange(warningHandler, std::move(handler));
}
