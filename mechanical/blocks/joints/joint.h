#pragma once

#include <memory>

#include "mechanical/blocks/edge.h"
#include "mechanical/blocks/io/io.h"
#include "mechanical/blocks/joints/primitivelist.h"
#include "mechanical/blocks/mechobjfactory.h"

namespace mech {

class CIcActuator;
class CJointActuator;
class CJointSensor;

/// The stiction events of a joint's primitives.
class JointEventData : public MechObjEventData {
 public:
  explicit JointEventData(const PrimitiveList& primitives) : fPrimitives(primitives) {}

  int getNumZcFunctions() const override { return fPrimitives.getNumZcFunctions(); }
  int getNumModes() const override { return fPrimitives.getNumModes(); }
  bool haveEvents() const override { return true; }

 private:
  const PrimitiveList& fPrimitives;
};

/// An edge made of primitives. In the tree it leads from its inboard to its outboard body; it is reversed when the
/// inboard body is its follower. A joint that closes a loop is cut instead, and is never reversed.
class CJoint : public CEdge {
 public:
  /// Dialog indices of the settings and of the tunable values.
  enum StaticIndex { kCutJoint = 2, kPrimitiveProps, kNumSettings };
  enum RuntimeIndex { kPrimitiveValues = 1, kNumValues };

  CJoint(const MechObjKernelInterface& kernel, int index) : CEdge(kernel, index) {}

  /// The tree joint from which `body` hangs.
  static CJoint& carrierOf(const CBody& body, const Tree& tree, const ObjectTable& objects);

  MechClass getMechClass() const override { return JOINT; }
  void compile(RuntimeDataManipulator& manipulator) override;
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;
  std::unique_ptr<CConstraint> cut() override;

  /// What computeNumStates() found last.
  int getNumStates() const override { return fNumStates; }
  StateMgrList createStateMgrs() const override;
  const MechObjEventData* getEventData() const override;

  Joint* getExecData() { return &fExecData; }
  const PrimitiveList& getPrimitiveList() const { return fPrimitiveList; }
  /// The unit axis of primitive i in dialog order; in world axes once the joint's engine record is written.
  const RuntimeData* primitiveAxis(int i) const;

  /// Counts the states that the primitives have with the actuators attached so far.
  int computeNumStates();
  /// Whether the user prefers to have a loop cut here.
  bool isCutJoint() const;

  virtual ConstraintCode getCutConstraintType() const = 0;
  /// Writes and returns the engine record of the joint's kind, which the joint owns. Called once, in the tree or cut.
  virtual void* buildCompileDataField(RuntimeDataManipulator& manipulator) = 0;

  /// Bind a block to the primitive that it names.
  virtual void addSensor(CJointSensor& sensor);
  virtual void addActuator(CJointActuator& actuator);
  virtual void addIcActuator(const CIcActuator& actuator);

 protected:
  explicit CJoint(std::unique_ptr<MechObjKernelInterface> kernel) : CEdge(std::move(kernel)) {}

  void setJointType(JointCode type);
  void setCompileData(void* record);

  bool isReversed() const { return fExecData.isReversed != 0; }
  const WFrame& getInboardFrame() const { return isReversed() ? getFollowerFrame() : getBaseFrame(); }
  const WFrame& getOutboardFrame() const { return isReversed() ? getBaseFrame() : getFollowerFrame(); }

  /// The orientations of those two frames.
  qvArrayRead* inboardAxes(RuntimeDataManipulator& manipulator) const;
  qvArrayRead* outboardAxes(RuntimeDataManipulator& manipulator) const;
  /// The primitives' axes in world axes; null when none has one.
  AxisRead* buildAxes(RuntimeDataManipulator& manipulator);
  /// Also puts the sensors into the order of their primitives.
  Sensor* buildSensorData(RuntimeDataManipulator& manipulator);
  /// Writes the unit factors of the inputs to each engine block. Also puts the actuators into the order of their
  /// primitives.
  template <class Engine>
  void buildInputScaling(Engine& engine) {
    sortActuators();
    engine.inputScaling1 = inputScaling(KINEMATIC_BLOCK);
    engine.inputScaling2 = inputScaling(DYNAMIC_BLOCK);
    engine.inputScaling3 = inputScaling(EVENT_BLOCK);
  }
  /// Everything in a general joint's record that has one entry for each primitive.
  void describePrimitives(RuntimeDataManipulator& manipulator, GeneralJointEngine& engine);

 private:
  void sortActuators();
  qvArrayRead* inputScaling(EngineBlock block);

  Joint fExecData{};
  int fNumStates = 0;
  PrimitiveList fPrimitiveList;
  JointEventData fEventData{fPrimitiveList};
};

/// Declares the parameters that every joint has.
class CJointFactory : public MechObjFactory {
 protected:
  CJointFactory();
};

}  // namespace mech
