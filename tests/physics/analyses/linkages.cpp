#include "tests/physics/analyses/linkages.h"

#include <algorithm>
#include <cmath>

namespace test {
namespace {

double squaredLength(const Vec& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

std::string linkName(std::size_t i) { return "Link" + std::to_string(i); }

}  // namespace

Linkage::Linkage(const std::vector<Pin>& pins, const std::string& cut) {
  const std::size_t links = pins.size() - 1;
  for (std::size_t i = 0; i < links; ++i) {
    Vec centre, span;
    for (int k = 0; k < 3; ++k) {
      centre[k] = (pins[i].point[k] + pins[i + 1].point[k]) / 2;
      span[k] = pins[i + 1].point[k] - pins[i].point[k];
    }
    const double inertia = inertias_.emplace_back(squaredLength(span) / 12);
    body(linkName(i), 1, diagonal(inertia, inertia, inertia), centre);
    senseBody("At" + std::to_string(i), linkName(i), centre, {"CoordPosition", "Velocity", "ArcVelocity"});
  }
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
  return {{{"A", {0, 0, 0}}, {"B", {0, 0.3, 0}}, {"C", {0.9, 0.7, 0}}, {"D", {1, 0, 0}}}, cut};
}

Linkage parallelogram(const std::string& cut) {
  return {{{"A", {0, 0, 0}}, {"B", {0, -1, 0}}, {"C", {1.5, -1, 0}}, {"D", {1.5, 0, 0}}}, cut};
}

Linkage sliderCrank(double crank, double rod, const std::string& cut) {
  const Vec slider{std::sqrt(rod * rod - crank * crank), 0, 0};
  return {{{"A", {0, 0, 0}}, {"B", {0, crank, 0}}, {"C", slider}, {"D", slider, prismatic("P1", kX)}}, cut};
}

void addStiction(Diagram& diagram, const std::string& joint, const std::string& primitive, const Texts& signal) {
  std::string list;
  for (const std::string& expression : signal) list += (list.empty() ? "\"" : ", \"") + expression + '"';
  diagram.attach(joint + "Friction", "JointStictionActuator", joint,
                 R"("LockingTolerance": 1e-6, "Primitive": ")" + primitive + R"(", "Signal": [)" + list + ']');
}

}  // namespace test
