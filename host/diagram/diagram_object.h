#pragma once

#include <string_view>

#include <numerion/ny.h>
#include <wirebench/object.h>

namespace host {

class Model;

/// A model, block or port, as the functions that plug-ins call by name see it.
class DiagramObject : public WBObject {
 public:
  using WBObject::WBObject;

  virtual Model& model() = 0;

  /// The value of a parameter, whose name is matched ignoring case; null when there is no such parameter.
  virtual NyPtr fetch(std::string_view name) const = 0;
};

}  // namespace host
