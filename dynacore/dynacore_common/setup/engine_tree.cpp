#include "dynacore/dynacore_common/setup/engine_tree.h"

#include "dynacore/dynacore3d/connector_joints.h"
#include "dynacore/dynacore3d/screw_joint.h"
#include "dynacore/dynacore_common/elements/body_methods.h"
#include "dynacore/dynacore_common/elements/joints/general_joint.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

void createJointRecords(Joint& joint) {
  createRecord(joint.info);
  createRecord(joint.methods);
  createRecord(joint.pointer);
  JointKinematics& data = createRecord(joint.data);
  createRecord(joint.algebra);
  createRecord(joint.input);

  data.jointPosition = vectorOf(joint.pos_0);
  data.inboardOffset = data.jointPosition - drawnReferencePoint(*joint.pred);
}

void createJointOfKind(Joint& joint, Mechanism& mechanism) {
  const auto create = [&](Method name, void (*creator)(Joint&, Mechanism&)) {
    Slot<void(Joint&, Mechanism&)> slot;
    MethodInstaller{mechanism}(slot, name, creator);
    slot(joint, mechanism);
  };
  switch (joint.type) {
    case JOINT_GENERAL:
      return create(Method::createEngineGeneralJoint,
                    isPlanar(mechanism) ? &createEngineGeneralJoint<2> : &createEngineGeneralJoint<3>);
    case JOINT_SCREW: return create(Method::createEngineScrewJoint, createEngineScrewJoint);
    case JOINT_REVOLUTE_REVOLUTE:
      return create(Method::createEngineRevoluteRevoluteJoint, createEngineRevoluteRevoluteJoint);
    case JOINT_REVOLUTE_SPHERICAL:
      return create(Method::createEngineRevoluteSphericalJoint, createEngineRevoluteSphericalJoint);
    case JOINT_SPHERICAL_SPHERICAL:
      return create(Method::createEngineSphericalSphericalJoint, createEngineSphericalSphericalJoint);
    default: engineUnreachable();
  }
}

template <class List>
bool hasEntries(const List* list) {
  return list != nullptr && list->n > 0;
}

template <int Dim>
void createBody(Body& body, const MethodInstaller& install) {
  const BodyEngine& compiled = *body.compile;
  BodyData& data = createRecord(body.data);
  data.mass = scalarOf(compiled.mass);
  data.inertia = matrixOf(compiled.J_0);
  data.drawnCentreOfMass = vectorOf(compiled.pos_0);

  BodyMethodTable& methods = createRecord(body.methods);
  if (hasEntries(compiled.sensor)) {
    install(methods.kinematicOutputs, Method::bodyKinematicOutputs, bodyKinematicOutputs<Dim>);
    install(methods.dynamicOutputs, Method::bodyDynamicOutputs, bodyDynamicOutputs<Dim>);
  }
  if (hasEntries(compiled.input) || hasEntries(compiled.massinertia)) {
    install(methods.dynamicInputs, Method::bodyDynamicInputs, bodyDynamicInputs<Dim>);
  }
}

}  // namespace

void createEngineJoint(Mechanism& mechanism) {
  for (Joint& joint : allJoints(mechanism)) {
    joint.table = mechanism.table;
    allocatingFor(joint.blockName, [&] {
      createJointRecords(joint);
      createJointOfKind(joint, mechanism);
    });
  }
}

void createEngineBody(Mechanism& mechanism) {
  const auto create = isPlanar(mechanism) ? &createBody<2> : &createBody<3>;
  for (const Link link : allLinks(mechanism)) {
    allocatingFor(link.body.blockName, [&] { create(link.body, MethodInstaller(mechanism)); });
  }
}

void destroyEngineJoint(Mechanism& mechanism) {
  for (Joint& joint : allJoints(mechanism)) {
    destroyRecord(joint.info);
    destroyRecord(joint.methods);
    destroyRecord(joint.pointer);
    destroyRecord(joint.data);
    destroyRecord(joint.algebra);
    destroyRecord(joint.input);
    joint.table = nullptr;
  }
}

void destroyEngineBody(Mechanism& mechanism) {
  for (const Link link : allLinks(mechanism)) {
    destroyRecord(link.body.data);
    destroyRecord(link.body.methods);
  }
}

}  // namespace dynacore
