/*
 * Finds records in a compiled mechanism by block name and builds the mechanisms that several tests
 * share. Bodies and joints are searched branch by branch, constraints in one flat list, and a name
 * that is not found throws, so a test never goes on with a null record. The returned references
 * point into the model that the Compiled object owns and are valid no longer than it is.
 */
#include "tests/mechanical/blocks/compiled.h"

#include <stdexcept>

namespace test {
namespace {

// Names are full paths, so the slash is part of the match: "Ball" does not find "m/FootBall". The
// first match wins, and null means none.
template <class Element>
const Element* findNamed(Element* const* elements, int count, const std::string& name) {
  for (const Element* element : listOf(elements, count)) {
    if (std::string_view(element->blockName).ends_with('/' + name)) {
      return element;
    }
  }
  return nullptr;
}

// The member pointer chooses which array of a branch to search. Bodies and joints both run to
// njoints.
template <class Element>
const Element& findInTree(const Mechanism& mechanism, Element** Branch::* elements, const std::string& name) {
  for (const Branch* branch : listOf(mechanism.branch, mechanism.nbranches)) {
    if (const Element* element = findNamed(branch->*elements, branch->njoints, name)) {
      return *element;
    }
  }
  throw std::out_of_range(name + " is not in the tree");
}

}  // namespace

const BodyEngine& Compiled::body(const std::string& name) const {
  return *findInTree(mechanism(), &Branch::body, name).compile;
}

const Joint& Compiled::joint(const std::string& name) const { return findInTree(mechanism(), &Branch::joint, name); }

const Constraint& Compiled::constraint(const std::string& name) const {
  const Constraint* found = findNamed(mechanism().constraint, mechanism().nconstraints, name);
  // A throw in one arm leaves the other an lvalue, so the record is not copied.
  return found != nullptr ? *found : throw std::out_of_range(name + " is no constraint");
}

Diagram mounted(const std::vector<Primitive>& list, const std::string& members) {
  return Diagram().body("Ball", 2, kBallInertia, {0, 0, 0}).joint("Mount", kGround, "Ball", {0, 0, 0}, list, members);
}

Diagram looped(const std::string& className, const std::string& members) {
  return mounted({prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", kZ), spherical()})
      .edge("Loop", className, "Ball", kGround, {1, 0, 0}, {1, 0, 0}, members);
}

// The radii, 10 cm and 0.3 m, add up to the 0.4 m between the axes.
Diagram gearPair() {
  return Diagram()
      .body("Pinion", 1, diagonal(0.01, 0.01, 0.02), {0, 0, 0})
      .body("Wheel", 3, diagonal(0.1, 0.1, 0.27), {0.4, 0, 0})
      .joint("Input", kGround, "Pinion", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Output", kGround, "Wheel", {0.4, 0, 0}, {revolute("R1", kZ)})
      .edge("Mesh", "GearConstraint", "Pinion", "Wheel", {0, 0, 0}, {0.4, 0, 0},
            R"("BaseRadius": 10, "BaseRadiusUnits": "cm", "FollowerRadius": 0.3)");
}

// With "Output" cut, the tree reaches the wheel only through "Idle" and "Slip".
Diagram gearPairWithIdler(const Vec& idlerPoint) {
  return gearPair()
      .set("Output", R"("CutJoint": true)")
      .body("Idler", 1, kBallInertia, idlerPoint)
      .joint("Idle", kGround, "Idler", idlerPoint, {revolute("R1", kZ)})
      .joint("Slip", "Idler", "Wheel", idlerPoint, {revolute("R1", {0, 0, -1})});
}

}  // namespace test
