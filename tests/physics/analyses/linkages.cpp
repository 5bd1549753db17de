/*
 * Builds closed loops of rigid links as diagrams that tests can simulate, and measures the energy
 * of their runs. The planar makers list their pin positions outright, while the spatial ones walk
 * a frame from hinge to hinge to find them. Either way the pins go to the Linkage constructor,
 * which adds bodies, sensors and joints and cuts one joint. The energy methods later read the
 * sensors that the constructor named, so those names and the link order must agree.
 */
#include "tests/physics/analyses/linkages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace test {
namespace {

double squaredLength(const Vec& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

std::string linkName(std::size_t i) { return "Link" + std::to_string(i); }

Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

/// Columns are axes.
Tensor product(const Tensor& a, const Tensor& b) {
  Tensor c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

Vec column(const Tensor& a, int j) { return {a[0][j], a[1][j], a[2][j]}; }

Tensor aboutZ(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Tensor aboutX(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

/// A loop of hinged links: each moving link is given by the angle of the hinge at its start, its length and its
/// twist, and the ground closes the loop. Each hinge's frame has z along its axis and x along the common normal to
/// the next hinge, and the first is the world frame. Cut at `cut`, with the sensors of `bennett`.
Linkage hingedLoop(const std::vector<std::array<double, 3>>& links, const std::string& cut = "C") {
  Tensor axes = diagonal(1, 1, 1);
  Vec point{};
  std::vector<Linkage::Pin> pins;
  for (const auto& [angle, side, twist] : links) {
    // The pin is recorded before the frame turns, since the hinge's axis is the z axis that the
    // previous link's twist left.
    pins.push_back({std::string(1, static_cast<char>('A' + pins.size())), point, revolute("R1", column(axes, 2))});
    const Tensor turned = product(axes, aboutZ(angle));
    const Vec along = column(turned, 0);
    point = add(point, {side * along[0], side * along[1], side * along[2]});
    // Multiplying on the right turns about the frame's own axes: the hinge angle about z first,
    // then the twist about the new x.
    axes = product(turned, aboutX(twist));
  }
  pins.push_back({std::string(1, static_cast<char>('A' + pins.size())), point, revolute("R1", column(axes, 2))});

  Linkage linkage(pins, cut);
  // Pin 2 joins Link1 to Link2, so at least three links are needed. The sensors stay at C even if
  // another pin is cut.
  const auto& [name, pinC, primitive] = pins[2];
  for (const auto& [side, link] : {std::pair{"1", "Link1"}, std::pair{"2", "Link2"}}) {
    linkage.senseBody(std::string("Cut") + side, link, pinC, {"CoordPosition"})
        .senseBody(std::string("Axis") + side, link, add(pinC, primitive.axis), {"CoordPosition"});
  }
  for (const Linkage::Pin& pin : pins) linkage.senseJoint("Hinge" + pin.name, pin.name, "R1", {"Angle"});
  return linkage;
}

}  // namespace

Linkage::Linkage(const std::vector<Pin>& pins, const std::string& cut) {
  const std::size_t links = pins.size() - 1;
  for (std::size_t i = 0; i < links; ++i) {
    Vec centre, span;
    for (int k = 0; k < 3; ++k) {
      centre[k] = (pins[i].point[k] + pins[i + 1].point[k]) / 2;
      span[k] = pins[i + 1].point[k] - pins[i].point[k];
    }
    // A uniform rod of 1 kg. Pins that coincide give a link without inertia.
    const double inertia = inertias_.emplace_back(squaredLength(span) / 12);
    body(linkName(i), 1, diagonal(inertia, inertia, inertia), centre);
    senseBody("At" + std::to_string(i), linkName(i), centre, {"CoordPosition", "Velocity", "ArcVelocity"});
  }
  // One joint more than links: four pins give ground-Link0, Link0-Link1, Link1-Link2 and
  // Link2-ground.
  for (std::size_t i = 0; i <= links; ++i) {
    const auto& [name, point, primitive] = pins[i];
    joint(name, i > 0 ? linkName(i - 1) : kGround, i < links ? linkName(i) : kGround, point, {primitive});
  }
  set(cut, R"("CutJoint": true)");
  settings(R"("WarnOnRedundantConstraints": false)");
}

double Linkage::energy(const Table& table, std::size_t row) const {
  double sum = 0;
  for (std::size_t i = 0; i < inertias_.size(); ++i) {
    const std::string sensor = "At" + std::to_string(i);
    // Holds while the links keep the mass of 1 kg and the inertia given by the constructor, with
    // gravity along -y.
    sum += kGravity * table.vec(sensor + ".CoordPosition", row)[1] +
           squaredLength(table.vec(sensor + ".Velocity", row)) / 2 +
           inertias_[i] * squaredLength(table.vec(sensor + ".ArcVelocity", row)) / 2;
  }
  return sum;
}

double Linkage::energyDrift(const Table& table) const {
  double drift = 0;
  for (std::size_t row = 0; row < table.size(); ++row) {
    drift = std::max(drift, std::abs(energy(table, row) - energy(table, 0)));
  }
  return drift;
}

Linkage fourBar(const std::string& cut) {
  // The sides are 0.3, 0.985, 0.707 and 1 m. As 0.3 + 1 < 0.985 + 0.707, the crank can turn fully.
  return {{{"A", {0, 0, 0}}, {"B", {0, 0.3, 0}}, {"C", {0.9, 0.7, 0}}, {"D", {1, 0, 0}}}, cut};
}

Linkage parallelogram(const std::string& cut) {
  // About their pins the hanging links have 1/3 each, and the carried one, which only translates,
  // adds 1: 5/3 in all.
  return {{{"A", {0, 0, 0}}, {"B", {0, -1, 0}}, {"C", {1.5, -1, 0}}, {"D", {1.5, 0, 0}}}, cut};
}

Linkage sliderCrank(double crank, double rod, const std::string& cut) {
  // Needs rod >= crank, or the root is NaN. Crank 0.1 and rod 0.3 put the slider at x = 0.283.
  const Vec slider{std::sqrt(rod * rod - crank * crank), 0, 0};
  return {{{"A", {0, 0, 0}}, {"B", {0, crank, 0}}, {"C", slider}, {"D", slider, prismatic("P1", kX)}}, cut};
}

double bennettAngle(double alpha, double beta, double crank) {
  // With atan2 a crank angle of 0 needs no division by zero: for 0 < α < β < π it gives π.
  return 2 * std::atan2(std::sin((beta + alpha) / 2) * std::cos(crank / 2),
                        std::sin((beta - alpha) / 2) * std::sin(crank / 2));
}

Linkage bennett(double alpha, double beta, double crank, const std::string& cut) {
  // The ratio lets the loop close; sin α must not be 0. Twists of 30 and 90 degrees give a side of
  // 2.
  const double otherSide = std::sin(beta) / std::sin(alpha);
  return hingedLoop({{crank, 1, alpha}, {bennettAngle(alpha, beta, crank), otherSide, beta}, {-crank, 1, alpha}}, cut);
}

Linkage bricard(double crank) {
  // A crank at 90 degrees gives -90, and one at 120 gives 0; beyond that acos has no real value.
  const double other = -std::acos(-std::cos(crank) / (1 + std::cos(crank)));
  const double right = std::numbers::pi / 2;
  return hingedLoop({{crank, 1, right}, {other, 1, right}, {-crank, 1, right}, {-other, 1, right}, {crank, 1, right}});
}

void addStiction(Diagram& diagram, const std::string& joint, const std::string& primitive, const Texts& signal) {
  std::string list;
  // The first expression opens the list without a comma. Quotes inside an expression are not
  // escaped.
  for (const std::string& expression : signal) list += (list.empty() ? "\"" : ", \"") + expression + '"';
  diagram.attach(joint + "Friction", "JointStictionActuator", joint,
                 R"("LockingTolerance": 1e-6, "Primitive": ")" + primitive + R"(", "Signal": [)" + list + ']');
}

}  // namespace test
