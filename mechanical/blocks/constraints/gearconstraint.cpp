#include "mechanical/blocks/constraints/gearconstraint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "mechanical/blocks/joints/cylindricaljoint.h"
#include "mechanical/compiler/graph/tree.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

/// The dialog parameters of one wheel.
struct Wheel {
  const char* label;
  const char* radiusName;
  int radiusIndex;
  const char* unitsName;
  int unitsIndex;

  Message invalidRadius() const { return {MC_InvalidGearRadius, label}; }
};

constexpr Wheel kBaseWheel = {"Base", "BaseRadius", 1, "BaseRadiusUnits", 2};
constexpr Wheel kFollowerWheel = {"Follower", "FollowerRadius", 2, "FollowerRadiusUnits", 3};

/// How far the cosine between two directions may be from 1 or -1 for them to be parallel.
constexpr double kParallelTolerance = 1e-3;

class CGearConstraintFactory : public FactoryOf<CGearConstraint> {
 public:
  CGearConstraintFactory() {
    for (const Wheel& wheel : {kBaseWheel, kFollowerWheel}) {
      addRuntimeParameter(wheel.radiusName, wheel.radiusIndex, RuntimeData::SCALAR, wheel.invalidRadius());
      addStaticParameter(wheel.unitsName, wheel.unitsIndex, StringParameter::instance());
    }
  }
};

const bool kRegistered = registerBlockClass<CGearConstraintFactory>("GearConstraint");

qvArrayRead* compileRadius(RuntimeDataManipulator& manipulator, const MechObj& gear, const Wheel& wheel) {
  const RuntimeData* radius = gear.getRuntimeData().getData(wheel.radiusIndex);
  manipulator.requirePositive(radius, wheel.invalidRadius());
  const std::string& units = gear.getStaticData().getString(wheel.unitsIndex);
  return manipulator.handleOf(UnitTable::appendScale(Quantity::Length, units, manipulator, radius));
}

bool isSingleRevolute(const MechObj* object) {
  const auto* joint = dynamic_cast<const CGeneralJoint*>(object);
  return joint != nullptr && joint->getPrimitiveList().consistsOf({PRIMITIVE_REVOLUTE});
}

double dot(const double* a, const double* b) { return std::inner_product(a, a + 3, b, 0.0); }

bool isParallel(double cosine) { return std::abs(1 - std::abs(cosine)) < kParallelTolerance; }

/// The line about which a gear joint turns, in World at the drawn pose.
struct JointLine {
  bool coincidesWith(const JointLine& other) const {
    std::array<double, 3> gap{};
    common::matSub(gap.data(), other.point, point, 3, 1);
    const double distance = common::twonorm(gap.data(), 3);
    return isParallel(dot(axis, other.axis)) && (distance == 0 || isParallel(dot(gap.data(), axis) / distance));
  }

  const double* axis;
  const double* point;
};

JointLine jointFrames(const CJoint& joint) {
  qvAssert(joint.isCompiled(), "joint->isCompiled()");
  return {joint.primitiveAxis(0)->getValues(), joint.getBaseFrame().actPosition()->getValues()};
}

/// The first element that the paths from `a` and from `b` to the root share. The two climb together, so the cost is
/// that of the way between them, however deep in the tree they are.
int meetingPoint(const Tree& tree, int a, int b) {
  std::unordered_set<int> aboveA;
  std::unordered_set<int> aboveB;
  for (;; a = tree.parent(a), b = tree.parent(b)) {
    const bool aClimbed = aboveA.insert(a).second;
    const bool bClimbed = aboveB.insert(b).second;
    if (aboveB.contains(a)) {
      return a;
    }
    if (aboveA.contains(b)) {
      return b;
    }
    qvAssert(aClimbed || bClimbed, "*fiter == *biter");
  }
}

/// Tree joints whose angles, each with its sign, add up to the angle of a wheel on its carrier.
struct Walk {
  std::vector<Joint*> joints;
  std::vector<int32_t> signs;
};

/// The walk from a wheel up the tree and down to the carrier; none unless every joint on it is a single revolute on the
/// line of the wheel's own joint.
std::optional<Walk> findWalk(const Tree& tree, const ObjectTable& objects, const MechObj& wheel,
                             const CJoint& wheelJoint, const MechObj& carrier) {
  const JointLine wheelLine = jointFrames(wheelJoint);
  const int top = meetingPoint(tree, wheel.getIndex(), carrier.getIndex());

  Walk walk;
  const auto climb = [&](const MechObj& from, int direction) {
    for (int body = from.getIndex(); body != top; body = tree.parent(tree.parent(body))) {
      MechObj* object = objects[tree.parent(body)].get();
      if (!isSingleRevolute(object)) {
        return false;
      }
      auto& joint = static_cast<CJoint&>(*object);
      const JointLine line = jointFrames(joint);
      if (!wheelLine.coincidesWith(line)) {
        return false;
      }
      walk.joints.push_back(joint.getExecData());
      walk.signs.push_back(direction * dot(wheelLine.axis, line.axis) >= 0 ? 1 : -1);
    }
    return true;
  };

  if (!climb(wheel, 1)) {
    return std::nullopt;
  }
  const auto upward = std::ssize(walk.joints);
  if (!climb(carrier, -1)) {
    return std::nullopt;
  }
  // The carrier's side was collected from below, and is walked from above.
  std::reverse(walk.joints.begin() + upward, walk.joints.end());
  std::reverse(walk.signs.begin() + upward, walk.signs.end());
  return walk;
}

}  // namespace

CJoint* IsValidGearJoint(MechObj* object) {
  const bool valid = isSingleRevolute(object) || dynamic_cast<const CCylindricalJoint*>(object) != nullptr;
  return valid ? static_cast<CJoint*>(object) : nullptr;
}

CGearConstraint::CGearConstraint(const MechObjKernelInterface& kernel, int index)
    : CConstraint(kernel, index, CONSTRAINT_GEAR, &fEngine) {}

void CGearConstraint::compile(RuntimeDataManipulator& manipulator) {
  CConstraint::compile(manipulator);
  fEngine.scale = 1.0;
  fEngine.radius1 = compileRadius(manipulator, *this, kBaseWheel);
  fEngine.radius2 = compileRadius(manipulator, *this, kFollowerWheel);
}

void CGearConstraint::postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) {
  CConstraint::postCompile(manipulator, tree, objects);
  qvAssert(fTrain.fCommonBody != nullptr, "fCommonBody != NULL");
  fEngine.sensor = buildSensorData(manipulator);
  fEngine.axis1 = manipulator.handleOf(fTrain.fBaseGearJoint->primitiveAxis(0));
  fEngine.axis2 = manipulator.handleOf(fTrain.fFollowerGearJoint->primitiveAxis(0));

  // With both walks the engine ties the wheels' angles together; without them, only their speeds.
  std::optional<Walk> base =
      findWalk(tree, objects, *fTrain.fBaseGearBody, *fTrain.fBaseGearJoint, *fTrain.fCommonBody);
  std::optional<Walk> follower =
      findWalk(tree, objects, *fTrain.fFollowerGearBody, *fTrain.fFollowerGearJoint, *fTrain.fCommonBody);
  if (base && follower) {
    fEngine.foundHolonomicWalkPath = true;
    fEngine.nWalk1 = static_cast<int32_t>(base->joints.size());
    fEngine.joint1 = records().array(std::move(base->joints));
    fEngine.sign1 = records().array(std::move(base->signs));
    fEngine.nWalk2 = static_cast<int32_t>(follower->joints.size());
    fEngine.joint2 = records().array(std::move(follower->joints));
    fEngine.sign2 = records().array(std::move(follower->signs));
  }
}

}  // namespace mech
