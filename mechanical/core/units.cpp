#include "mechanical/core/units.h"

#include <numerion/hq.h>

#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

double UnitTable::getFactor(Quantity quantity, std::string_view unit) {
  qvAssert(static_cast<std::size_t>(quantity) < common::kUnits.size(), "choice < numQuantities");
  const double factor = lookup(common::unitsOf(quantity), unit);
  if (factor == 0) {
    throw ErrExcept(MC_InvalidUnit, unit);
  }
  return factor;
}

double UnitTable::lookup(std::span<const common::Unit> units, std::string_view text) {
  double factor = 0;
  for (const common::Unit& unit : units) {
    if (hqStrncmpi(text, unit.name, unit.name.size()) == 0) {
      factor = unit.factor;
      if (text.size() == unit.name.size()) {
        break;
      }
    }
  }
  return factor;
}

void UnitTable::scaleValue(Quantity quantity, std::string_view unit, double& value) {
  value *= getFactor(quantity, unit);
}

void UnitTable::scaleArray(Quantity quantity, std::string_view unit, std::span<double> values) {
  const double factor = getFactor(quantity, unit);
  for (double& value : values) {
    value *= factor;
  }
}

void UnitTable::unscaleValue(Quantity quantity, std::string_view unit, double& value) {
  value /= getFactor(quantity, unit);
}

void UnitTable::unscaleArray(Quantity quantity, std::string_view unit, std::span<double> values) {
  const double factor = getFactor(quantity, unit);
  for (double& value : values) {
    value /= factor;
  }
}

RuntimeData* UnitTable::appendScale(Quantity quantity, std::string_view unit, RuntimeDataManipulator& manipulator,
                                    const RuntimeData* source, RuntimeData* destination) {
  return manipulator.scale(source, getFactor(quantity, unit), destination);
}

}  // namespace mech
