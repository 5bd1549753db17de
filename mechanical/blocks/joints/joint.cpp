/*
 * Carries a joint from its dialog values to the record that the engine reads. compile() builds the
 * primitive list; sensors, actuators and initial conditions are then bound to primitives by name;
 * postCompile() settles the direction in the tree, counts the states and has the subclass write
 * its record. The order matters, because binding looks names up in the list, while the state count
 * and the record depend on what is bound. These steps share the primitive list, and reversing it
 * changes the order of the per-primitive lists built from it afterwards.
 */
#include "mechanical/blocks/joints/joint.h"

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/constraints/generalconstraint.h"
#include "mechanical/blocks/io/icactuator.h"
#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/blocks/io/jointsensor.h"
#include "mechanical/blocks/io/sensorrecord.h"
#include "mechanical/blocks/states/jointstatemgr.h"
#include "mechanical/compiler/graph/tree.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

/// A sensor has chosen its outputs by the first letter of the name, so that must tell the primitive's real kind.
bool canBeSensed(const Primitive* primitive) {
  return primitive != nullptr && primitiveKindOfName(primitive->getName()) == primitive->getType();
}

bool canBeActuated(const Primitive* primitive) { return canBeSensed(primitive) && primitive->hasAxis(); }

}  // namespace

CJointFactory::CJointFactory() {
  addStaticParameter("CutJoint", CJoint::kCutJoint, OnOffBooleanParameter::instance());
  addStaticParameter("PrimitiveProps", CJoint::kPrimitiveProps, primitiveStaticPrototype());
  // The same dialog parameter is declared twice, its fixed part under one index and its tunable
  // values under another; the prototype of the values is given the index of the fixed part.
  addRuntimeParameter("PrimitiveProps", CJoint::kPrimitiveValues, primitiveRuntimePrototype(CJoint::kPrimitiveProps));
}

// ---- The two passes ----

void CJoint::compile(RuntimeDataManipulator& manipulator) {
  // The list is assigned in place, so the reference that fEventData holds to it stays valid.
  fPrimitiveList = PrimitiveList::build(manipulator, getStaticData().getCompound(kPrimitiveProps),
                                        *getRuntimeData().getCompound(kPrimitiveValues));
  fExecData.blockName = getName().c_str();
  markCompiled();
}

void CJoint::postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) {
  const auto* inboardBody = dynamic_cast<const CBody*>(objects[tree.parent(getIndex())].get());
  qvAssert(inboardBody != nullptr, "dynamic_cast<CBody *>(body) != NULL");
  // The predecessor is the joint one step further in, found through the inboard body; carrierOf()
  // asserts that there is one.
  fExecData.pred = carrierOf(*inboardBody, tree, objects).getExecData();

  // The engine walks the primitives outward. It negates the coordinates of a reversed joint itself.
  fExecData.isReversed = inboardBody != getBaseBody();
  // This must follow the line that sets the flag, which isReversed() reads, and precede the
  // record, whose lists take the order of the primitives.
  if (isReversed()) {
    fPrimitiveList.reverse();
  }

  const RuntimeData* inboardPoint = getInboardFrame().actPosition();
  fExecData.pos_0 = manipulator.handleOf(inboardPoint);
  fExecData.rel_0 = manipulator.handleOf(manipulator.subtract(getOutboardFrame().actPosition(), inboardPoint));

  // Counted here so that the actuators attached since compile() are taken into account.
  computeNumStates();
  setCompileData(buildCompileDataField(manipulator));
}

CJoint& CJoint::carrierOf(const CBody& body, const Tree& tree, const ObjectTable& objects) {
  auto* joint = dynamic_cast<CJoint*>(objects[tree.parent(body.getIndex())].get());
  qvAssert(joint != nullptr, "dynamic_cast<CJoint *>(pred) != NULL");
  return *joint;
}

std::unique_ptr<CConstraint> CJoint::cut() { return std::make_unique<CGeneralConstraint>(*this); }

bool CJoint::isCutJoint() const { return getStaticData().getBoolean(kCutJoint); }

void CJoint::setJointType(JointCode type) {
  // The type can be set only once, so a subclass's compile() that sets it must not run twice on
  // one joint.
  qvAssert(fExecData.type == UNKNOWNJOINTTYPE, "execData->type == UNKNOWNJOINTTYPE");
  fExecData.type = type;
}

void CJoint::setCompileData(void* record) {
  qvAssert(fExecData.compile == nullptr, "execData->compile == NULL");
  fExecData.compile = record;
}

// ---- States and events ----

int CJoint::computeNumStates() {
  // A position and a velocity for each moving primitive; a quaternion and its rate are six more.
  const int integrated = fPrimitiveList.countByMode(POWERED_FREE) + fPrimitiveList.countByMode(POWERED_FORCE);
  // With one prismatic and one spherical primitive, both in free mode, integrated is 2 and the sum
  // is 2 * 2 + 6 = 10: two for the slide and eight for the ball.
  fNumStates = 2 * integrated + 6 * fPrimitiveList.countByKind(PRIMITIVE_SPHERICAL);
  return fNumStates;
}

StateMgrList CJoint::createStateMgrs() const {
  StateMgrList managers;
  for (const Primitive& primitive : fPrimitiveList.getPrimitives()) {
    // A primitive that gets no manager is left out, so positions in this list need not match those
    // in the primitive list.
    if (auto manager = JointStateMgr::createForPrimitive(*this, primitive)) {
      managers.push_back(std::move(manager));
    }
  }
  return managers;
}

const MechObjEventData* CJoint::getEventData() const { return fPrimitiveList.hasEvents() ? &fEventData : nullptr; }

// ---- Binding blocks to primitives ----

void CJoint::addSensor(CJointSensor& sensor) {
  Primitive* primitive = fPrimitiveList.find(sensor.getPrimitiveName());
  if (!canBeSensed(primitive)) {
    throw ErrExcept(blocksOf({this, &sensor}), MC_JointSensorPrimitiveNotFound, sensor.getPrimitiveName());
  }
  primitive->addSensor(sensor);
  fSensors.push_back(&sensor);
}

void CJoint::addActuator(CJointActuator& actuator) {
  const std::string& name = actuator.getPrimitiveName();
  Primitive* primitive = fPrimitiveList.find(name);
  if (!canBeActuated(primitive)) {
    throw ErrExcept(blocksOf({this, &actuator}), MC_JointActuatorPrimitiveNotFound, name);
  }
  // One primitive takes one actuator. The test precedes both changes below, so a refused block
  // leaves the joint as it was.
  if (const CJointActuator* earlier = primitive->getActuator()) {
    throw ErrExcept(blocksOf({this, &actuator, earlier}), MC_JointPrimitiveOverActuated, name);
  }
  primitive->setActuator(actuator);
  fActuators.push_back(&actuator);
}

void CJoint::addIcActuator(const CIcActuator& actuator) {
  for (const PrimitiveState& state : actuator.getStates()) {
    const std::string& name = state.getPrimitiveName();
    Primitive* primitive = fPrimitiveList.find(name);
    if (!canBeActuated(primitive)) {
      throw ErrExcept(blocksOf({this, &actuator}), MC_JointICActuatorPrimitiveNotFound, name);
    }
    if (const PrimitiveState* earlier = primitive->getInitialCondition()) {
      throw ErrExcept(blocksOf({&earlier->getOwner(), this, &actuator}), MC_JointPrimitiveOverICActuated, name);
    }
    primitive->setIcActuator(state);
  }
}

// ---- Pieces of the engine records ----

const RuntimeData* CJoint::primitiveAxis(int i) const {
  const int count = fPrimitiveList.getNumPrimitives();
  qvAssert(i < count, "fPrimitiveList->getNumPrimitives() > i");
  // The list may be reversed by now, while i counts in dialog order: with 4 primitives on a
  // reversed joint, i = 0 reads entry 3 and i = 3 reads entry 0.
  return fPrimitiveList.getPrimitives()[isReversed() ? count - 1 - i : i].getAxis();
}

AxisRead* CJoint::buildAxes(RuntimeDataManipulator& manipulator) {
  const std::vector<const RuntimeData*> axes = fPrimitiveList.axes(manipulator, *this);
  return axes.empty() ? nullptr : manipulator.handleList(axes);
}

qvArrayRead* CJoint::inboardAxes(RuntimeDataManipulator& manipulator) const {
  return manipulator.handleOf(getInboardFrame().actOrientation());
}

qvArrayRead* CJoint::outboardAxes(RuntimeDataManipulator& manipulator) const {
  return manipulator.handleOf(getOutboardFrame().actOrientation());
}

void CJoint::describePrimitives(RuntimeDataManipulator& manipulator, GeneralJointEngine& engine) {
  engine.primitives = fPrimitiveList.kinds(records());
  engine.eventList = fPrimitiveList.eventCodes(records());
  engine.poweredList = fPrimitiveList.poweredCodes(records());
  engine.icpoweredList = fPrimitiveList.icPoweredCodes(records());
  engine.lockTolerance = fPrimitiveList.lockTolerances(manipulator);
  engine.icposition = fPrimitiveList.icPositions(manipulator);
  engine.icvelocity = fPrimitiveList.icVelocities(manipulator);
}

Sensor* CJoint::buildSensorData(RuntimeDataManipulator& manipulator) {
  SensorRecordBuilder builder(manipulator, *this, isReversed());
  // The sensors were stored in the order of attachment; refilling puts them in the order of the
  // record's entries. The index passed is the place in the list, so it counts outward on a
  // reversed joint too.
  fSensors.clear();
  for (int i = 0; i < fPrimitiveList.getNumPrimitives(); ++i) {
    for (CJointSensor* sensor : fPrimitiveList.getPrimitives()[i].getSensors()) {
      fSensors.push_back(sensor);
      builder.add(*sensor, i);
    }
  }
  return builder.finish(records());
}

void CJoint::sortActuators() {
  fActuators.clear();
  for (const Primitive& primitive : fPrimitiveList.getPrimitives()) {
    if (CJointActuator* actuator = primitive.getActuator()) {
      fActuators.push_back(actuator);
    }
  }
}

qvArrayRead* CJoint::inputScaling(EngineBlock block) {
  std::vector<double> factors;
  for (const CIO* actuator : fActuators) {
    // The cast relies on fActuators holding joint actuators, which is what addActuator() and
    // sortActuators() put in. The slots are joined in list order, so a slot of one factor and one
    // of two give three entries.
    const std::span<const double> slot = static_cast<const CJointActuator*>(actuator)->getSignalSlot(block);
    factors.insert(factors.end(), slot.begin(), slot.end());
  }
  return records().constants(factors);
}

}  // namespace mech
