#pragma once

#include <numerion/xo.h>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace mech {

/// The registry package "MECH". Code that the registry calls through its classes needs no catch clauses: a QVException
/// becomes a GenericException, and any other fault is reported as a forced assertion.
XOApplication& getMechApplication();

/// A new object of one of the host's classes in that package, which describe a machine to the viewer.
XORef createStaticOutput(std::string_view className,
                         std::initializer_list<std::pair<std::string_view, XOValue>> properties);

/// The method "disp", which prints an object or a vector of objects on the console.
struct DisplayMI {
  static XOMethodInfo create(const XOClass& objectClass);
};

}  // namespace mech
