/*
 * Implements a joint with one revolute primitive whose turning is tied to travel by a pitch.
 * compile checks the primitive and converts the pitch, cut marks the joint as a constraint, and
 * buildCompileDataField packs both results into the engine record. It therefore has to run after
 * compile and after any cut. The factory declares the two dialog parameters that compile reads.
 */
#include <numerion/hq.h>

#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/joints/joint.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

// These index two different containers, kUnits the static settings and kPitch the run-time values.
// The factory and compile must use the same numbers.
constexpr int kUnits = 5;
constexpr int kPitch = 3;

/// One revolute primitive that advances the follower along its axis by the pitch in each revolution.
class CScrewJoint : public CJoint {
 public:
  using CJoint::CJoint;

  void compile(RuntimeDataManipulator& manipulator) override {
    // The base class goes first, before the primitive list is checked below.
    CJoint::compile(manipulator);
    setJointType(JOINT_SCREW);
    qvAssert(getPrimitiveList().consistsOf({PRIMITIVE_REVOLUTE}),
             "(pCount == 0) && (wCount == 0) && (rCount == 1) && (sCount == 0)");

    // The dialog gives length per revolution and the engine record takes metres per radian. A
    // pitch of 2 mm becomes 2 / 6.2832 = 0.3183 mm per radian, then 0.0003183 m.
    const RuntimeData* perRadian = manipulator.scale(getRuntimeData().getData(kPitch), 1 / (2 * hqGetPI()));
    fPitch = UnitTable::appendScale(Quantity::Length, getStaticData().getString(kUnits), manipulator, perRadian);
  }

  std::unique_ptr<CConstraint> cut() override {
    // Remembered for buildCompileDataField, which refuses a zero pitch only when the joint was
    // cut.
    fIsCut = true;
    return CJoint::cut();
  }

  ConstraintCode getCutConstraintType() const override { return CONSTRAINT_SCREW; }

  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override {
    if (fIsCut) {
      // The engine finds the angle of a cut screw from its travel.
      manipulator.requireNonZero(fPitch, MC_InvalidScrewPitch);
    }
    const PrimitiveList& primitives = getPrimitiveList();
    // front() relies on the assertion in compile that the list holds exactly one revolute
    // primitive.
    const Primitive& thread = primitives.getPrimitives().front();
    fEngine = {.scale = 1.0,
               .event = primitives.hasEvents(),
               .pitch = manipulator.handleOf(fPitch),
               .axis = buildAxes(manipulator),
               .lockTolerance = primitives.lockTolerances(manipulator),
               .poweredList = thread.getPowered(),
               .icpoweredList = thread.getIcPowered(),
               .icposition = primitives.icPositions(manipulator),
               .icvelocity = primitives.icVelocities(manipulator),
               .sensor = buildSensorData(manipulator)};
    // Comes after the assignment above, which replaces the whole record and would discard earlier
    // changes to it.
    buildInputScaling(fEngine);
    return &fEngine;
  }

 private:
  // Its address is returned as the compile data, so the record lives as long as this joint does.
  ScrewJointEngine fEngine{};
  const RuntimeData* fPitch = nullptr;  ///< metres per radian
  bool fIsCut = false;
};

class CScrewJointFactory : public FactoryOf<CScrewJoint, CJointFactory> {
 public:
  CScrewJointFactory() {
    addRuntimeParameter("Pitch", kPitch, RuntimeData::SCALAR, MC_InvalidScrewPitch);
    addStaticParameter("Units", kUnits, StringParameter::instance());
  }
};

const bool kRegistered = registerBlockClass<CScrewJointFactory>("ScrewJoint");

}  // namespace
}  // namespace mech
