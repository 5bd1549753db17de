/*
 * Builds and frees the engine's records for the constraints of a mechanism. Creation visits the
 * constraints in turn, makes the records common to all kinds, then finds the kind in a table and
 * runs its creator. The common records have to come first, because creators write the row count
 * and the methods into them. Destruction needs no table: it frees the same records whatever the
 * kind.
 */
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

// The search takes the first entry whose kind matches, so the order is free but a second entry for
// a kind would never run. Entries without Dim name the same function in both instances of the
// table.
template <int Dim>
constexpr Creator kCreators[] = {
    {CONSTRAINT_CONSTANT_VELOCITY, Method::createConstantVelocityEngineConstraint,
     createConstantVelocityEngineConstraint<Dim>},
    {CONSTRAINT_GEAR, Method::createGearEngineConstraint, createGearEngineConstraint<Dim>},
    {CONSTRAINT_GENERAL, Method::createGeneralEngineConstraint, createGeneralEngineConstraint<Dim>},
    {CONSTRAINT_PARALLEL, Method::createParallelEngineConstraint, createParallelEngineConstraint<Dim>},
    {CONSTRAINT_POINT_CURVE, Method::createPointCurveEngineConstraint, createPointCurveEngineConstraint<Dim>},
    {CONSTRAINT_ANGLE_DRIVER, Method::createAngleDriverEngineConstraint, createAngleDriverEngineConstraint<Dim>},
    {CONSTRAINT_LINEAR_DRIVER, Method::createLinearDriverEngineConstraint, createLinearDriverEngineConstraint<Dim>},
    {CONSTRAINT_DISTANCE_DRIVER, Method::createDistanceDriverEngineConstraint,
     createDistanceDriverEngineConstraint<Dim>},
    {CONSTRAINT_SCREW, Method::createScrewEngineConstraint, createScrewEngineConstraint},
    {CONSTRAINT_REVOLUTE_REVOLUTE, Method::createRevoluteRevoluteEngineConstraint,
     createRevoluteRevoluteEngineConstraint},
    {CONSTRAINT_REVOLUTE_SPHERICAL, Method::createRevoluteSphericalEngineConstraint,
     createRevoluteSphericalEngineConstraint},
    {CONSTRAINT_SPHERICAL_SPHERICAL, Method::createSphericalSphericalEngineConstraint,
     createSphericalSphericalEngineConstraint},
    {CONSTRAINT_DISASSEMBLED_WELD, Method::createDisassembledWeldEngineConstraint,
     createDisassembledWeldEngineConstraint},
    {CONSTRAINT_DISASSEMBLED_REVOLUTE, Method::createDisassembledRevoluteEngineConstraint,
     createDisassembledRevoluteEngineConstraint},
    {CONSTRAINT_DISASSEMBLED_CYLINDRIC, Method::createDisassembledCylindricEngineConstraint,
     createDisassembledCylindricEngineConstraint},
    {CONSTRAINT_DISASSEMBLED_PRISMATIC, Method::createDisassembledPrismaticEngineConstraint,
     createDisassembledPrismaticEngineConstraint},
    {CONSTRAINT_DISASSEMBLED_SPHERICAL, Method::createDisassembledSphericalEngineConstraint,
     createDisassembledSphericalEngineConstraint},
};

template <int Dim>
void createConstraint(Constraint& constraint, Mechanism& mechanism) {
  constraint.table = mechanism.table;
  createRecord(constraint.locate);
  createRecord(constraint.equation);
  createRecord(constraint.input);
  createRecord(constraint.methods);

  const Creator* creator = std::ranges::find(kCreators<Dim>, constraint.type, &Creator::kind);
  // A kind that has no entry ends here, before the end iterator could be dereferenced. A new kind
  // therefore needs a line in the table.
  if (creator == std::ranges::end(kCreators<Dim>)) return engineUnreachable();
  // When markUsed answers false the creator is skipped, and the constraint keeps its common
  // records without the data or methods of its kind.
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
    // Goes in the reverse order of creation: the creator makes the data record last, so it is
    // freed first.
    destroyRecord(constraint.data);
    destroyRecord(constraint.methods);
    destroyRecord(constraint.input);
    destroyRecord(constraint.equation);
    destroyRecord(constraint.locate);
    // The table is borrowed from the mechanism, so the pointer is cleared and nothing is freed.
    constraint.table = nullptr;
  }
}

template void createEngineConstraint<2>(Mechanism&);
template void createEngineConstraint<3>(Mechanism&);

}  // namespace dynacore
