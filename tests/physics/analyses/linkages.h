// Small closed loops for the tests of the analyses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace test {

inline constexpr double kGravity = 9.81;

/// A chain of links from ground to ground, each of 1 kg, with the inertia L²/12 about every axis.
class Linkage : public Diagram {
 public:
  struct Pin {
    std::string name;
    Vec point;
    Primitive primitive = revolute("R1", kZ);
  };

  /// Link i, "Link<i>", runs from pin i to the next; the sensor "At<i>" follows its centre. The pin `cut` is cut.
  Linkage(const std::vector<Pin>& pins, const std::string& cut);

  /// The kinetic and potential energy at a row of a run.
  double energy(const Table& table, std::size_t row) const;
  /// The largest change of the kinetic and potential energy during a run.
  double energyDrift(const Table& table) const;

 private:
  std::vector<double> inertias_;
};

/// A crank-rocker with the pins "A" (the crank's) to "D".
Linkage fourBar(const std::string& cut = "C");

/// Two links of 1 m hang from "A" and "D" and carry a third. It swings like a pendulum with this inertia and moment.
Linkage parallelogram(const std::string& cut = "C");
inline constexpr double kParallelogramInertia = 5.0 / 3;
inline constexpr double kParallelogramMoment = 2 * kGravity;

/// The crank stands upright on "A" at the origin. The rod joins it at "B", and at "C" a slider on "D", along x.
Linkage sliderCrank(double crank, double rod, const std::string& cut = "C");

/// A Bennett linkage, cut at `cut`, with hinge A at `crank`: the links A-B and C-D of length 1 and twist α, B-C and the
/// ground D-A of length sin β / sin α and twist β, the angles measured as in the Denavit-Hartenberg convention. The
/// sensors "HingeA" to "HingeD" give the angles moved through; "Cut1" and "Cut2" follow the cut's two sides at C,
/// and "Axis1" and "Axis2" at a point 1 m along its axis.
Linkage bennett(double alpha, double beta, double crank, const std::string& cut = "C");

/// Hinge B's angle in that linkage, from tan(A/2) tan(B/2) = sin((β + α)/2) / sin((β - α)/2).
double bennettAngle(double alpha, double beta, double crank);

/// An orthogonal Bricard linkage, cut at "C", with hinge A at `crank`: six links of length 1 and twist 90 degrees.
/// Hinges C and E move as -A and A, D and F as -B and B, and cos B = -cos A / (1 + cos A), so that |A| stays within
/// 120 degrees. The sensors are those of `bennett`, and "HingeC" to "HingeF".
Linkage bricard(double crank);

/// Adds the stiction actuator "<joint>Friction". `signal` holds its five expressions.
void addStiction(Diagram& diagram, const std::string& joint, const std::string& primitive, const Texts& signal);

}  // namespace test
