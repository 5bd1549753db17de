/*
 * Lists joints as data and builds one test model around any of them. Each kind gives its
 * primitives from base to follower, the span between its ends and the members that set its class.
 * `carriedLoad` turns these into a diagram, placing the load so that the span holds whichever body
 * is the base.
 */
#include "tests/support/joint_kinds.h"

#include <algorithm>

namespace test {
namespace {

// A right-handed triad.
constexpr Vec kU{2.0 / 3, 2.0 / 3, -1.0 / 3};
// With kU and kW, each of length 1 and at right angles to the others; kU x kV = kW.
constexpr Vec kV{-1.0 / 3, 2.0 / 3, 2.0 / 3};
constexpr Vec kW{2.0 / 3, -1.0 / 3, 2.0 / 3};
constexpr Vec kLink{0.9, 0.3, -0.2};

std::string ofClass(const std::string& name) { return R"("ClassName": ")" + name + '"'; }

}  // namespace

// The axes keep their signs. "SlideBetweenHinges" becomes R3, P1, R2 with the span (-0.4, -0.4,
// 0.2).
JointKind JointKind::turnedRound() const {
  JointKind turned = *this;
  std::ranges::reverse(turned.primitives);
  for (double& entry : turned.span) entry = -entry;
  return turned;
}

// A span must be within reach of the slides: (0.2, 0.2, -0.1) is 0.3 kU, and (0.2, 0.7, -0.1) is
// 0.3 kU + 0.5 kY. Kinds without a span have both ends at one point.
std::vector<JointKind> primitiveJointKinds() {
  const Primitive p1 = prismatic("P1", kU), p2 = prismatic("P2", kY), p3 = prismatic("P3", kW);
  const Primitive r1 = revolute("R1", kU), r2 = revolute("R2", kV), r3 = revolute("R3", kW);
  return {
      {"Weld", {weld()}},
      {"Revolute", {r1}},
      {"Prismatic", {p1}, {0.2, 0.2, -0.1}},
      {"Spherical", {spherical()}},
      {"Gimbal", {r1, r2, r3}},
      {"SlideBetweenHinges", {r2, p1, r3}, {0.4, 0.4, -0.2}},
      {"Interleaved", {p1, r1, p2, r2, p3, r3}, kLink},
      {"SlidesThenBall", {p1, p2, p3, spherical()}, kLink},
      {"BallBetweenSlides", {p1, spherical(), p2}, {0.2, 0.7, -0.1}},
      {"Screw", {r1}, {0.2, 0.2, -0.1}, ofClass("ScrewJoint") + R"(, "Pitch": 3)"},
  };
}

// No primitive here slides, so the span is the fixed length of the link.
std::vector<JointKind> connectorKinds() {
  return {
      {"RevoluteRevolute", {revolute("R1", kU), revolute("R2", kW)}, kLink, ofClass("MasslessRR")},
      {"RevoluteSpherical", {revolute("R1", kV), spherical()}, kLink, ofClass("MasslessRS")},
      {"SphericalSpherical", {spherical("S1"), spherical("S2")}, kLink, ofClass("MasslessSS")},
  };
}

Diagram carriedLoad(const JointKind& kind, bool reversed) {
  const Tensor inertia{{{0.5, 0.05, -0.02}, {0.05, 0.6, 0.03}, {-0.02, 0.03, 0.7}}};
  const Vec near{0.5, -0.3, 0.2};
  // The span runs from base to follower. When the load is the base, it must lie at `near` minus
  // the span, so that going from it to the carrier gives the span again.
  const double direction = reversed ? -1 : 1;
  const Vec far{near[0] + direction * kind.span[0], near[1] + direction * kind.span[1],
                near[2] + direction * kind.span[2]};

  Diagram d;
  d.body("Carrier", 3, inertia, {0.3, -0.2, -0.1})
      .body("Load", 2, inertia, {1.2, -0.4, 0.4})
      .joint("Pivot", kGround, "Carrier", {0, 0, 0}, {spherical()})
      .block("Joint", "Joint", primitives(kind.primitives))
      .set("Joint", kind.members);
  // The ports are made by hand, not through `edge`, because the frames need an orientation.
  d.connect(d.port("Carrier", near, R"("Orientation": [20, -50, 110])"), reversed ? "Joint.F" : "Joint.B");
  d.connect(d.port("Load", far, R"("Orientation": [-130, 15, 40])"), reversed ? "Joint.B" : "Joint.F");
  return d;
}

}  // namespace test
