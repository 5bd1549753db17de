// Method identifiers, and the step that installs a method into a slot. A mechanism's method-use table records which
// identifiers it installed; the code-generation record lists them.
#pragma once

#include <source_location>
#include <string>
#include <type_traits>

#include "dynacore/dynacore_common/records/method_tables.h"
#include "dynacore/dynacore_common/setup/method_list.h"

namespace dynacore {

inline constexpr int kMethodIdentifierCount = 513;
inline constexpr int mech_UNKNOWN_METHOD_ID = 0;

enum class Method {
#define DYNACORE_METHOD_NAME(dimensions, name) name,
  DYNACORE_METHODS(DYNACORE_METHOD_NAME)
#undef DYNACORE_METHOD_NAME
};

/// The identifier of a method's planar or spatial implementation; mech_UNKNOWN_METHOD_ID when it has none.
int methodIdentifier(Method method, bool planar);

/// The text that stands for an identifier in the code-generation record: "mech_" and 22 more characters.
std::string methodIdentifierText(int identifier);

/// Reports a call of a method that the dimension lacks.
void reportUnknownMethod();

/// What stands in for a method that the dimension lacks: it reports the call and lets the sequence go on.
template <class Result, class... Arguments>
Result UNKNOWN_METHOD(Arguments... /*arguments*/) {
  reportUnknownMethod();
  return Result();
}

/// Fills the slots of one mechanism's method records.
class MethodInstaller {
 public:
  explicit MethodInstaller(Mechanism& mechanism) : mechanism_(mechanism) {}

  /// Installs `implementation` as `method`. Elements that behave alike share an implementation under their own names.
  template <class Result, class... Arguments>
  void operator()(Slot<Result(Arguments...)>& slot, Method method,
                  std::type_identity_t<Result (*)(Arguments...)> implementation,
                  std::source_location where = std::source_location::current()) const {
    slot.function = markUsed(method, where) ? implementation : UNKNOWN_METHOD<Result, Arguments...>;
  }

  /// Marks a method as used. False, after an assertion report, when the mechanism's dimension lacks it.
  bool markUsed(Method method, std::source_location where = std::source_location::current()) const;

 private:
  Mechanism& mechanism_;
};

}  // namespace dynacore
