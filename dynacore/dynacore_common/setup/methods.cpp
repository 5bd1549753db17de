/*
 * Builds the numbering of the engine's methods at compile time and answers lookups in it. The
 * method list gives both the enumerators of Method and the rows of kMethods, so a Method cast to
 * int indexes every table held by Method. MethodInstaller looks up the identifier for its
 * mechanism's dimension and marks it in the mechanism's table; 0 means that the dimension lacks
 * the method.
 */
#include "dynacore/dynacore_common/setup/methods.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <string_view>

#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

enum class Dimensions { Shared, Paired, Planar, Spatial };

struct MethodEntry {
  Dimensions dimensions;
  std::string_view name;
};

/// By Method.
constexpr MethodEntry kMethods[] = {
#define DYNACORE_METHOD_ENTRY(dimensions, name) {Dimensions::dimensions, #name},
    DYNACORE_METHODS(DYNACORE_METHOD_ENTRY)
#undef DYNACORE_METHOD_ENTRY
};
constexpr int kMethodCount = std::ssize(kMethods);

struct Identifiers {
  std::array<int, kMethodCount> planar{};  ///< by Method
  std::array<int, kMethodCount> spatial{};
  std::array<std::string_view, kMethodIdentifierCount> names{"UNKNOWN_METHOD"};  ///< by identifier
};

/// Numbers the implementations from 1 in the order of their names, the planar one of a pair first. It does not compile
/// when they outnumber the identifiers.
constexpr Identifiers numberMethods() {
  std::array<int, kMethodCount> order{};
  std::iota(order.begin(), order.end(), 0);
  // Adding or renaming a method can shift the identifiers of others, since they follow the sorted
  // names.
  std::ranges::sort(order, {}, [](int method) { return kMethods[method].name; });

  Identifiers identifiers;
  int last = mech_UNKNOWN_METHOD_ID;
  for (const int method : order) {
    const auto [dimensions, name] = kMethods[method];
    identifiers.names.at(++last) = name;
    // Sorted first, the paired acceleration gets 1 in the plane and 2 in space; the shared
    // assemblyAnalysis then gets 3 for both. A spatial method's planar entry stays 0.
    if (dimensions != Dimensions::Spatial) identifiers.planar[method] = last;
    if (dimensions == Dimensions::Paired) identifiers.names.at(++last) = name;
    if (dimensions != Dimensions::Planar) identifiers.spatial[method] = last;
  }
  return identifiers;
}

constexpr Identifiers kIdentifiers = numberMethods();

}  // namespace

int methodIdentifier(Method method, bool planar) {
  return (planar ? kIdentifiers.planar : kIdentifiers.spatial)[static_cast<int>(method)];
}

std::string methodIdentifierText(int identifier) {
  // As much of the name as fits, then the number, which keeps the texts apart.
  constexpr std::size_t kLength = 22;
  const std::string number = std::to_string(identifier);
  std::string name(kIdentifiers.names[identifier]);
  // Cuts a long name or pads a short one: assemblyAnalysis with 3 has 16 characters, gets 4
  // underscores, and ends in "_3", 22 in all.
  name.resize(kLength - number.size() - 1, '_');
  return "mech_" + name + "_" + number;
}

void reportUnknownMethod() { engineForcedAssert(nullptr, "mech_method_table: UNKNOWN_METHOD called"); }

bool MethodInstaller::markUsed(Method method, std::source_location where) const {
  const int identifier = methodIdentifier(method, isPlanar(mechanism_));
  // Marked before the test, so a lacking method sets entry 0.
  mechanism_.table[identifier] = 1;
  if (identifier != mech_UNKNOWN_METHOD_ID) return true;

  const std::string name(kMethods[static_cast<int>(method)].name);
  const std::string condition = "(vmt->virtual_method_id->mech_" + name + "_VID != mech_UNKNOWN_METHOD_ID)";
  engineAssert(condition.c_str(), nullptr, where);
  return false;
}

}  // namespace dynacore
