#pragma once

#include <span>
#include <string_view>

#include "common/units/units.h"

namespace mech {

class RuntimeData;
class RuntimeDataManipulator;
using common::Quantity;

/// Converts between a dialog's units and SI. A text that is no unit of its quantity raises MC_InvalidUnit.
class UnitTable {
 public:
  /// The factor to SI.
  static double getFactor(Quantity quantity, std::string_view unit);

  /// The factor of the name that equals `text`, else of the last name that `text` begins with, else 0. Case is ignored.
  static double lookup(std::span<const common::Unit> units, std::string_view text);

  static void scaleValue(Quantity quantity, std::string_view unit, double& value);
  static void scaleArray(Quantity quantity, std::string_view unit, std::span<double> values);
  static void unscaleValue(Quantity quantity, std::string_view unit, double& value);
  static void unscaleArray(Quantity quantity, std::string_view unit, std::span<double> values);

  /// Appends destination = source in SI to the run-time program. Gives the destination; without one, a new work item.
  static RuntimeData* appendScale(Quantity quantity, std::string_view unit, RuntimeDataManipulator& manipulator,
                                  const RuntimeData* source, RuntimeData* destination = nullptr);
};

}  // namespace mech
