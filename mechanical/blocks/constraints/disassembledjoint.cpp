/*
 * Defines loop-closing forms of the revolute, cylindrical, prismatic and spherical joints and
 * registers a block name for each. The first three share one class and differ only in the
 * constraint code that their factory passes on. Their primitives are read in compile and checked
 * there, and postCompile turns them into axes for the engine. The spherical form adds no axis and
 * uses the base class for both steps.
 */
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/io/constraintsensor.h"
#include "mechanical/blocks/joints/primitivelist.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

// Positions of the primitive list among the static and the run-time parameters. The factory
// declares them and compile reads them, so both must use the same numbers.
constexpr int kPrimitiveProps = 2;
constexpr int kPrimitiveValues = 1;

/// A joint whose two halves may be drawn apart: it always closes a loop, and the engine assembles it. Its record has no
/// place for sensors.
class CDisassembled : public CConstraint {
 public:
  // Refuses the sensor at once instead of queueing it as the base class does; the error names both
  // blocks.
  void addSensor(CConstraintSensor& sensor) override {
    throw ErrExcept(blocksOf({&sensor, this}), MC_IllegalConnection, sensor.getClassName(), getClassName());
  }

 protected:
  using CConstraint::CConstraint;
};

/// A disassembled revolute, cylindrical or prismatic joint. Its primitives only give the axes: that of the base, then
/// that of the follower, or one for both.
class CDisassembledJoint : public CDisassembled {
 public:
  CDisassembledJoint(const MechObjKernelInterface& kernel, int index, ConstraintCode type)
      : CDisassembled(kernel, index, type, &fEngine) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    CConstraint::compile(manipulator);
    fPrimitives = PrimitiveList::build(manipulator, getStaticData().getCompound(kPrimitiveProps),
                                       *getRuntimeData().getCompound(kPrimitiveValues));
    // Primitives of other kinds are not counted. Two revolutes give 2 and pass, a revolute with
    // two prismatics gives 3 and throws, and a list with neither kind gives 0 and throws.
    const int numAxes = fPrimitives.countByKind(PRIMITIVE_REVOLUTE) + fPrimitives.countByKind(PRIMITIVE_PRISMATIC);
    if (numAxes < 1 || numAxes > 2) {
      throw ErrExcept(MC_GenericError,
                      "A disassembled joint needs one axis, or one for its base and one for its follower.");
    }
  }

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    const std::vector<const RuntimeData*> axes = fPrimitives.axes(manipulator, *this);
    // The engine gets two entries in either case: with a single axis, front and back are the same
    // element. Both calls need a list that is not empty.
    fEngine.axis = manipulator.handleList({axes.front(), axes.back()});
  }

 private:
  DisassembledConstraintEngine fEngine{.scale = 1.0};
  PrimitiveList fPrimitives;
};

class CDisassembledSpherical : public CDisassembled {
 public:
  CDisassembledSpherical(const MechObjKernelInterface& kernel, int index)
      : CDisassembled(kernel, index, CONSTRAINT_DISASSEMBLED_SPHERICAL, &fEngine) {}

 private:
  DisassembledSphConstraintEngine fEngine{.scale = 1.0};
};

class CDisassembledJointFactory : public MechObjFactory {
 public:
  explicit CDisassembledJointFactory(ConstraintCode type) : fType(type) {
    addStaticParameter("PrimitiveProps", kPrimitiveProps, primitiveStaticPrototype());
    // The run-time prototype is given the index of the static parameter, which ties the values to
    // the primitives described there.
    addRuntimeParameter("PrimitiveProps", kPrimitiveValues, primitiveRuntimePrototype(kPrimitiveProps));
  }

  std::unique_ptr<MechObj> create(const MechObjKernelInterface& kernel, int index,
                                  PortHandles /*ports*/) const override {
    return std::make_unique<CDisassembledJoint>(kernel, index, fType);
  }

 private:
  ConstraintCode fType;
};

using CDisassembledSphericalFactory = FactoryOf<CDisassembledSpherical>;

// Runs during static initialisation, and the chain stops at the first registration that yields
// false.
const bool kRegistered =
    registerBlockClass<CDisassembledJointFactory>("DisassembledCylindrical", CONSTRAINT_DISASSEMBLED_CYLINDRIC) &&
    registerBlockClass<CDisassembledJointFactory>("DisassembledPrismatic", CONSTRAINT_DISASSEMBLED_PRISMATIC) &&
    registerBlockClass<CDisassembledJointFactory>("DisassembledRevolute", CONSTRAINT_DISASSEMBLED_REVOLUTE) &&
    registerBlockClass<CDisassembledSphericalFactory>("DisassembledSpherical");

}  // namespace
}  // namespace mech
