#pragma once

#include <vector>

#include <numerion/hq.h>
#include <wirebench/domain.h>

namespace host {

/// The domain of the plug-in "mechanical". The first call defines the functions that it calls by name, and loads it.
const PhysicalDomain& mechanicalDomain();

/// Takes what a plug-in has recorded in a callback. An assertion, which was printed when it was reported, is an error
/// too. The list is never empty.
std::vector<WBError> takeFailure(bool asserted);

/// Calls the domain and gives its errors; none for success.
template <class Callback, class Argument>
std::vector<WBError> callDomain(Callback callback, Argument argument) {
  wbTakeErrors();
  const std::size_t assertions = hqAssertionCount();
  const bool failed = callback(argument) != nullptr;
  const bool asserted = hqAssertionCount() != assertions;
  if (!failed) {
    // The plug-in got over whatever it has recorded.
    wbTakeErrors();
  }
  return failed || asserted ? takeFailure(asserted) : std::vector<WBError>();
}

}  // namespace host
