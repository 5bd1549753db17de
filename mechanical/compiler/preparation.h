#pragma once

namespace mech {

/// The host switch that overrides every machine's "Dimensionality" with a set of DimensionBit; 0 leaves it to them.
inline constexpr char kEngineDimensionSwitch[] = "TorvaneEngineDimension";
/// The host switch that has the engine print the dimension that it chose.
inline constexpr char kEngineDimensionEchoSwitch[] = "TorvaneEngineDimensionEcho";

}  // namespace mech
