// The creator of each kind of constraint. The common records exist when it runs. It adds the kind's own record, sets
// the row count, checks the drawn geometry and installs the kind's methods.
#pragma once

#include "dynacore/dynacore_common/elements/reaction_outputs.h"
#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

template <int Dim>
void createConstantVelocityEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createGearEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createGeneralEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createParallelEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createPointCurveEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createAngleDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createLinearDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism);
template <int Dim>
void createDistanceDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism);

// In space only.
void createScrewEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createRevoluteRevoluteEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createRevoluteSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createSphericalSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createDisassembledWeldEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createDisassembledRevoluteEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createDisassembledCylindricEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createDisassembledPrismaticEngineConstraint(Constraint& constraint, Mechanism& mechanism);
void createDisassembledSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism);

/// The first step of every creator.
template <class Data>
Data& createConstraintData(Constraint& constraint, const Mechanism& mechanism, int rowCount) {
  Data& data = createRecordAs<Data>(constraint.data);
  data.machine = mechanism.data;
  constraint.equation->rowCount = rowCount;
  return data;
}

/// Installs the reaction sensors of a kind whose compiled record is `Engine`, if the constraint has any.
template <int Dim, class Engine>
void installReactionOutputs(Constraint& constraint, const MethodInstaller& install, Method name) {
  if (engineOf<Engine>(constraint).sensor == nullptr) return;
  install(constraint.methods->dynamicOutputs, name, outputConstraintForces<Dim, Engine, Constraint>);
}

}  // namespace dynacore
