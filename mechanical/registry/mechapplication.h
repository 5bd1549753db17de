#pragma once

#include <numerion/xo.h>

namespace mech {

/// The registry package "MECH". Code that the registry calls through its classes needs no catch clauses: a QVException
/// becomes a GenericException, and any other fault is reported as a forced assertion.
XOApplication& getMechApplication();

/// The method "disp", which prints an object or a vector of objects on the console.
struct DisplayMI {
  static XOMethodInfo create(const XOClass& objectClass);
};

}  // namespace mech
