#include "mechanical/core/entrypoint.h"

#include <numerion/switches.h>

#include <new>

namespace mech {

const char* guardEntryPoint(const std::function<void()>& work, const std::function<void(const QVException&)>& onError,
                            std::source_location where) {
  const auto reportFault = [&](const char* title, const char* message) {
    reportForcedAssertion(title, where.file_name(), static_cast<int>(where.line()), message);
    return message;
  };
  try {
    work();
  } catch (const QVException& error) {
    onError(error);
  } catch (const std::bad_alloc&) {
    onError(QVMallocError());
  } catch (const QVAssertion&) {
    return reportFault(" Forced Assertion: ", "Daxel Assertion");
  } catch (const NumerionError&) {
    throw;  // the registry's GenericException is one too
  } catch (...) {
    return reportFault("Forced Assertion", "Unhandled exception");
  }
  return nullptr;
}

WBError* guardDomainCall(const std::function<void()>& work, std::source_location where) {
  WBError* result = nullptr;
  const auto report = [&](const QVException& error) { result = error.hostError(); };
  guardEntryPoint(work, report, where);
  return result;
}

void guardInterpreterCall(const std::function<void()>& work, std::source_location where) {
  const auto raise = [](const QVException& error) { nyErrMsgTxt(error.messageText()); };
  guardEntryPoint(work, raise, where);
}

bool registerGuardedSwitch(const char* name, void (*handler)(const InCall&), std::source_location where) {
  return svRegisterFeature(name, 0, [=](const InCall& call) { guardInterpreterCall([&] { handler(call); }, where); });
}

}  // namespace mech
