#include "dynacore/dynacore_common/elements/constraints/constraints.h"

#include <algorithm>

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

struct Creator {
  ConstraintCode kind;
  Method name;
  void (*create)(Constraint&, Mechanism&);
};

// clang-format off
#define CREATOR(kind, name) {kind, Method::name, name}
#define PAIRED_CREATOR(kind, name) {kind, Method::name, name<Dim>}
// clang-format on

template <int Dim>
constexpr Creator kCreators[] = {
    PAIRED_CREATOR(CONSTRAINT_CONSTANT_VELOCITY, createConstantVelocityEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_GEAR, createGearEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_GENERAL, createGeneralEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_PARALLEL, createParallelEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_POINT_CURVE, createPointCurveEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_ANGLE_DRIVER, createAngleDriverEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_LINEAR_DRIVER, createLinearDriverEngineConstraint),
    PAIRED_CREATOR(CONSTRAINT_DISTANCE_DRIVER, createDistanceDriverEngineConstraint),
    CREATOR(CONSTRAINT_SCREW, createScrewEngineConstraint),
    CREATOR(CONSTRAINT_REVOLUTE_REVOLUTE, createRevoluteRevoluteEngineConstraint),
    CREATOR(CONSTRAINT_REVOLUTE_SPHERICAL, createRevoluteSphericalEngineConstraint),
    CREATOR(CONSTRAINT_SPHERICAL_SPHERICAL, createSphericalSphericalEngineConstraint),
    CREATOR(CONSTRAINT_DISASSEMBLED_WELD, createDisassembledWeldEngineConstraint),
    CREATOR(CONSTRAINT_DISASSEMBLED_REVOLUTE, createDisassembledRevoluteEngineConstraint),
    CREATOR(CONSTRAINT_DISASSEMBLED_CYLINDRIC, createDisassembledCylindricEngineConstraint),
    CREATOR(CONSTRAINT_DISASSEMBLED_PRISMATIC, createDisassembledPrismaticEngineConstraint),
    CREATOR(CONSTRAINT_DISASSEMBLED_SPHERICAL, createDisassembledSphericalEngineConstraint),
};

#undef CREATOR
#undef PAIRED_CREATOR

template <int Dim>
void createConstraint(Constraint& constraint, Mechanism& mechanism) {
  constraint.table = mechanism.table;
  createRecord(constraint.locate);
  createRecord(constraint.equation);
  createRecord(constraint.input);
  createRecord(constraint.methods);

  const Creator* creator = std::ranges::find(kCreators<Dim>, constraint.type, &Creator::kind);
  if (creator == std::ranges::end(kCreators<Dim>)) return engineUnreachable();
  if (MethodInstaller(mechanism).markUsed(creator->name)) creator->create(constraint, mechanism);
}

}  // namespace

template <int Dim>
void createEngineConstraint(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    allocatingFor(constraint.blockName, [&] { createConstraint<Dim>(constraint, mechanism); });
  }
}

void destroyEngineConstraint(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    destroyRecord(constraint.data);
    destroyRecord(constraint.methods);
    destroyRecord(constraint.input);
    destroyRecord(constraint.equation);
    destroyRecord(constraint.locate);
    constraint.table = nullptr;
  }
}

template void createEngineConstraint<2>(Mechanism&);
template void createEngineConstraint<3>(Mechanism&);

}  // namespace dynacore
