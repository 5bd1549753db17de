// What a piece of the plug-in throws, in a form that a test can compare.
#pragma once

#include <gmock/gmock.h>

#include "mechanical/core/error.h"
#include "tests/support/console.h"

namespace mech {

/// Matches a function that throws the user error `id`.
inline auto Raises(MessageId id) { return testing::Throws<ErrExcept>(testing::Property(&ErrExcept::getMessageId, id)); }

/// The report that `work` prints as it fails an assertion; empty if it fails none.
template <class Work>
std::string assertionOf(Work work) {
  test::Console console;
  try {
    work();
  } catch (const QVAssertion&) {
    return console.text;
  }
  return "";
}

}  // namespace mech
