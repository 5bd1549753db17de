// The units that dialogs offer. Header-only, so that the host's block library can share the list.
#pragma once

#include <array>
#include <numbers>
#include <span>
#include <string_view>

namespace common {

// The enumerators double as positions in `kUnits`, from Length at 0 to Torque at 9. A new or moved
// one needs its list at the same position there, or a quantity would be read with another's units.
enum class Quantity {
  Length,
  Velocity,
  Acceleration,
  Angle,
  AngularVelocity,
  AngularAcceleration,
  Mass,
  Force,
  Inertia,
  Torque
};

struct Unit {
  // A view that owns nothing; the entries here point at string literals, which live as long as the
  // program.
  std::string_view name;
  // Going back from SI divides by it: 0.5 m is 0.5 / 0.0254, about 19.685 in.
  double factor;  ///< A value in this unit, times the factor, is SI. Stored models depend on the rounded figures.
};

inline constexpr double kDegree = std::numbers::pi / 180;

// Here "m" stands ahead of "mi" and "mm". A text such as "mil" begins with both "m" and "mi", so
// sorting the list anew can change the unit it gets.
inline constexpr Unit kLengthUnits[] = {{"cm", 0.01}, {"ft", 0.3048},   {"in", 0.0254}, {"km", 1000},
                                        {"m", 1},     {"mi", 1609.344}, {"mm", 0.001},  {"yd", 0.9144}};

// Several names are spellings of one unit and must keep equal factors, as "fps" and "ft/s" do.
// Rounding shows in "cm/min": 60 of them give 0.01000002 m/s, not 0.01.
inline constexpr Unit kVelocityUnits[] = {
    {"cm/s", 0.01},        {"cm/min", 0.000166667}, {"ft/s", 0.3048}, {"fps", 0.3048},
    {"ft/min", 0.00508},   {"fpm", 0.00508},        {"in/s", 0.0254}, {"km/s", 1000},
    {"kmph", 0.277777778}, {"km/h", 0.277777778},   {"m/s", 1},       {"mi/s", 1609.344},
    {"mph", 0.44704},      {"mi/h", 0.44704},       {"mm/s", 0.001},  {"yd/s", 0.9144}};

/// The names of velocities are accepted too.
inline constexpr Unit kAccelerationUnits[] = {
    {"cm/s^2", 0.01},        {"ft/s^2", 0.3048}, {"in/s^2", 0.0254},   {"km/s^2", 1000},   {"kmph/s", 0.277777778},
    {"km/h-s", 0.277777778}, {"m/s^2", 1},       {"mi/s^2", 1609.344}, {"mph/s", 0.44704}, {"mi/h-s", 0.44704},
    {"mm/s^2", 0.001},       {"yd/s^2", 0.9144}, {"cm/s", 0.01},       {"ft/s", 0.3048},   {"in/s", 0.0254},
    {"km/s", 1000},          {"m/s", 1},         {"mi/s", 1609.344},   {"mm/s", 0.001},    {"yd/s", 0.9144}};

inline constexpr Unit kAngleUnits[] = {{"deg", kDegree}, {"rad", 1}};

// The factor of "rpm" is 2 pi / 60 rounded to five digits, so 3000 rpm become 314.16 rad/s, where
// the full value is about 314.1593.
inline constexpr Unit kAngularVelocityUnits[] = {
    {"deg/s", kDegree}, {"rad/s", 1}, {"rpm", 0.10472}, {"rev/min", 0.10472}};

// The last two are names of velocities, read here as accelerations with the same factor. They
// begin the squared names too, and stand after them.
inline constexpr Unit kAngularAccelerationUnits[] = {
    {"deg/s^2", kDegree}, {"rad/s^2", 1}, {"rpm/s", 0.10472}, {"deg/s", kDegree}, {"rad/s", 1}};

// The "ton" is the long one of 2240 lbm: 2240 * 0.45359237 is about 1016.047 kg, not the metric
// 1000.
inline constexpr Unit kMassUnits[] = {
    {"g", 0.001},         {"kg", 1},        {"lbm", 0.45359237}, {"mg", 1e-06}, {"oz", 0.0283495231},
    {"slug", 14.5939029}, {"ton", 1016.047}};

// A plain "lb" is a force here; the pound of mass goes by "lbm" alone.
inline constexpr Unit kForceUnits[] = {{"dyn", 1e-05}, {"lb", 4.448222}, {"lbf", 4.448222}, {"N", 1}};

/// Each name is also accepted without its square.
inline constexpr Unit kInertiaUnits[] = {{"g-cm^2", 1e-07},
                                         {"g*cm^2", 1e-07},
                                         {"kg-m^2", 1},
                                         {"kg*m^2", 1},
                                         {"lb-ft/s^2", 1.3558174},
                                         {"lb*ft/s^2", 1.3558174},
                                         {"lbm-ft^2", 0.0421401},
                                         {"lbm*ft^2", 0.0421401},
                                         {"lbm-in^2", 0.00029264},
                                         {"lbm*in^2", 0.00029264},
                                         {"slug-ft^2", 1.35582},
                                         {"slug*ft^2", 1.35582},
                                         {"slug-in^2", 0.0094154},
                                         {"slug*in^2", 0.0094154},
                                         {"g-cm", 1e-07},
                                         {"g*cm", 1e-07},
                                         {"kg-m", 1},
                                         {"kg*m", 1},
                                         {"lb-ft/s", 1.3558174},
                                         {"lb*ft/s", 1.3558174},
                                         {"lbm-ft", 0.0421401},
                                         {"lbm*ft", 0.0421401},
                                         {"lbm-in", 0.00029264},
                                         {"lbm*in", 0.00029264},
                                         {"slug-ft", 1.35582},
                                         {"slug*ft", 1.35582},
                                         {"slug-in", 0.0094154},
                                         {"slug*in", 0.0094154}};

// The inch factors are a twelfth of the foot ones: 12 lbf-in and 1 lbf-ft both give 1.35582 N-m.
inline constexpr Unit kTorqueUnits[] = {{"dyn-cm", 1e-07},    {"dyn*cm", 1e-07},   {"lbf-in", 0.112985},
                                        {"lbf*in", 0.112985}, {"lb-in", 0.112985}, {"in-lb", 0.112985},
                                        {"lbf-ft", 1.35582},  {"lbf*ft", 1.35582}, {"lb-ft", 1.35582},
                                        {"ft-lb", 1.35582},   {"N-m", 1},          {"N*m", 1}};

/// Indexed by Quantity. The order within a quantity decides the look-up of a text that only begins with a name.
inline constexpr std::array<std::span<const Unit>, 10> kUnits = {
    kLengthUnits, kVelocityUnits, kAccelerationUnits, kAngleUnits, kAngularVelocityUnits, kAngularAccelerationUnits,
    kMassUnits,   kForceUnits,    kInertiaUnits,      kTorqueUnits};

// The index is not checked, so `quantity` must be a declared enumerator: Force is 7 and gives
// `kForceUnits`. The span refers to the constant arrays, so nothing is copied and it stays valid
// throughout the program.
constexpr std::span<const Unit> unitsOf(Quantity quantity) { return kUnits[static_cast<std::size_t>(quantity)]; }

}  // namespace common
