#include "dynacore/dynacore_common/setup/engine_tree.h"

#include <algorithm>
#include <cstring>

#include "dynacore/dynacore3d/connector_joints.h"
#include "dynacore/dynacore3d/screw_joint.h"
#include "dynacore/dynacore_common/elements/body_methods.h"
#include "dynacore/dynacore_common/elements/joints/general_joint.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {

/// Every record that the engine hangs on one link. Set-up lays them out side by side in tree order, in one block, so
/// that the walks, which read them at every evaluation, go through memory in sequence. Those that every walk reads
/// come first.
struct LinkRecords {
  JointCoordinateCounts info;
  JointIndexArrays pointer;
  JointKinematics data;
  JointAlgebra algebra;
  BodyData bodyData;
  JointForces input;
  JointMethodTable methods;
  BodyMethodTable bodyMethods;
};

namespace {

int linkCount(const Mechanism& mechanism) {
  int count = 0;
  for (int b = 0; b < mechanism.nbranches; ++b) count += mechanism.branch[b]->njoints;
  return count;
}

/// Creates every link's records at once, in one block that the mechanism's method table owns.
void createLinkRecords(Mechanism& mechanism) {
  const int count = linkCount(mechanism);
  auto* block = static_cast<LinkRecords*>(engineMalloc(count * sizeof(LinkRecords)));
  mechanism.methods->links = block;
  LinkRecords* records = block;
  for (const Link link : allLinks(mechanism)) {
    LinkRecords& own = *::new (records++) LinkRecords();
    Joint& joint = link.joint;
    joint.info = &own.info;
    joint.pointer = &own.pointer;
    joint.methods = &own.methods;
    joint.data = &own.data;
    joint.algebra = &own.algebra;
    joint.input = &own.input;
    link.body.data = &own.bodyData;
    link.body.methods = &own.bodyMethods;

    own.data.jointPosition = vectorOf(joint.pos_0);
    own.data.inboardOffset = own.data.jointPosition - drawnReferencePoint(*joint.pred);
  }
}

/// Lets joints whose method tables came out the same share the first of them, which then stays in cache as the walks
/// call it for each joint. The tables are complete once each joint's kind has installed its methods.
void shareMethodTables(Mechanism& mechanism) {
  constexpr int kKept = 8;  // distinct tables to compare against; a tree has few
  FixedList<JointMethodTable*, kKept> distinct;
  for (Joint& joint : allJoints(mechanism)) {
    const auto same = [&](const JointMethodTable* table) {
      return std::memcmp(table, joint.methods, sizeof(JointMethodTable)) == 0;
    };
    if (JointMethodTable* const* found = std::find_if(distinct.begin(), distinct.end(), same);
        found != distinct.end()) {
      joint.methods = *found;
    } else if (distinct.size() < kKept) {
      distinct.push_back(joint.methods);
    }
  }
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
  BodyData& data = *body.data;
  data.mass = scalarOf(compiled.mass);
  data.inertia = matrixOf(compiled.J_0);
  data.drawnCentreOfMass = vectorOf(compiled.pos_0);

  BodyMethodTable& methods = *body.methods;
  if (hasEntries(compiled.sensor)) {
    // Called by the mechanism's kinematic outputs as a plain function: it takes no identifier in the method list.
    methods.kinematicOutputs.function = bodyKinematicOutputs<Dim>;
    install(methods.dynamicOutputs, Method::bodyDynamicOutputs, bodyDynamicOutputs<Dim>);
  }
  if (hasEntries(compiled.input) || hasEntries(compiled.massinertia)) {
    install(methods.dynamicInputs, Method::bodyDynamicInputs, bodyDynamicInputs<Dim>);
  }
}

}  // namespace

void createEngineJoint(Mechanism& mechanism) {
  // The block is blamed on the joint whose records come first in it.
  allocatingFor(jointAt(*mechanism.branch[0], 0).blockName, [&] { createLinkRecords(mechanism); });
  for (Joint& joint : allJoints(mechanism)) {
    joint.table = mechanism.table;
    allocatingFor(joint.blockName, [&] { createJointOfKind(joint, mechanism); });
  }
  shareMethodTables(mechanism);
}

void createEngineBody(Mechanism& mechanism) {
  const auto create = isPlanar(mechanism) ? &createBody<2> : &createBody<3>;
  for (const Link link : allLinks(mechanism)) {
    allocatingFor(link.body.blockName, [&] { create(link.body, MethodInstaller(mechanism)); });
  }
}

void destroyEngineJoint(Mechanism& mechanism) {
  LinkRecords* const block = std::exchange(mechanism.methods->links, nullptr);
  if (block == nullptr) return;
  LinkRecords* records = block;
  for (const Link link : allLinks(mechanism)) {
    std::destroy_at(records++);
    Joint& joint = link.joint;
    joint.info = nullptr;
    joint.pointer = nullptr;
    joint.methods = nullptr;
    joint.data = nullptr;
    joint.algebra = nullptr;
    joint.input = nullptr;
    joint.table = nullptr;
  }
  engineFree(block);
}

// A body's records are in the block of link records, which destroyEngineJoint frees.
void destroyEngineBody(Mechanism& mechanism) {
  for (const Link link : allLinks(mechanism)) {
    link.body.data = nullptr;
    link.body.methods = nullptr;
  }
}

}  // namespace dynacore
