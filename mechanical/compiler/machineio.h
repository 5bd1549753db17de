#pragma once

#include <numerion/ny.h>

#include "mechanical/blocks/mechobj.h"

namespace mech {

/// Switches the signal ports of sensor and actuator blocks on or off, and tells the blocks their widths.
class IOParamSettings {
 public:
  explicit IOParamSettings(bool active) : fActiveIO(nyCreateString(active ? "on" : "off")) {}

  void applyTo(const CIO& io) const;
  void applyTo(IOList list) const;

 private:
  NyPtr fActiveIO;
};

}  // namespace mech
