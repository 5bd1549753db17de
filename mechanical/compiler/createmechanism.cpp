// Fills the Mechanism of a compiled machine with its settings and counts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <source_location>

#include <numerion/hq.h>

#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/compiler/mechanismrecord.h"
#include "mechanical/core/entrypoint.h"
#include "mechanical/core/units.h"

namespace mech {
namespace {

/// Reports the error that the engine has put into the record. A user error of the reporting itself is dropped, and
/// nothing, the host's own errors included, may unwind into the engine.
void engineErrorCallback(Mechanism* mechanism) {
  const auto report = [mechanism] {
    // This is the pointer that buildMachineData stored, so the machine must still exist whenever
    // the engine reports an error.
    const auto& machine = *static_cast<const Machine*>(mechanism->data->machine);
    if (const auto error = machine.convertEngineError(*mechanism->engineError)) {
      error->hostError();
    }
  };
  // Taken once, so that the guard and the fallback below report the same place.
  const std::source_location where = std::source_location::current();
  try {
    guardEntryPoint(report, [](const QVException&) {}, where);
  } catch (...) {
    reportForcedAssertion("Forced Assertion", where.file_name(), static_cast<int>(where.line()), "Unhandled exception");
  }
}

AnalysisCode analysisCode(EnvAnalysisType type) {
  switch (type) {
    case EnvAnalysisType::ForwardDynamics: return ANALYSIS_FORWARD_DYNAMICS;
    case EnvAnalysisType::InverseDynamics: return ANALYSIS_INVERSE_DYNAMICS;
    case EnvAnalysisType::Kinematics: return ANALYSIS_KINEMATICS;
    case EnvAnalysisType::Trimming: return ANALYSIS_TRIMMING;
  }
  // Reached only by a value outside the enumeration, since each case returns.
  failAssertion({}, "uknown analysis type");
}

SolverCode solverCode(EnvConstraintSolverType type) {
  switch (type) {
    case EnvConstraintSolverType::Stabilizing: return SOLVER_STABILIZING;
    case EnvConstraintSolverType::Tolerancing: return SOLVER_TOLERANCING;
    case EnvConstraintSolverType::MachinePrecision: return SOLVER_MACHINE_PRECISION;
  }
  failAssertion({}, "unknown solver type");
}

void copySettings(const MachineEnvironment& environment, MachineData& data) {
  data.mode = analysisCode(environment.AnalysisType);
  data.solve = solverCode(environment.ConstraintSolverType);
  data.rTol = environment.ConstraintRelTolerance;
  data.aTol = environment.ConstraintAbsTolerance;
  // With the usual double precision epsilon of about 2.2e-16 this is about 1.5e-8.
  data.sqrtEps = std::sqrt(hqGetEps());
  // The tolerance is stored already converted: a setting of 2 in units with the factor 0.001
  // becomes 0.002. The angular one below works the same way.
  data.linearAssemblyTolerance = environment.LinearAssemblyTolerance *
                                 UnitTable::getFactor(Quantity::Length, environment.LinearAssemblyToleranceUnits);
  data.angularAssemblyTolerance = environment.AngularAssemblyTolerance *
                                  UnitTable::getFactor(Quantity::Angle, environment.AngularAssemblyToleranceUnits);
  data.linFixedPerturbation = environment.StatePerturbationType == EnvStatePerturbationType::Fixed;
  data.linPerturbationSize = environment.PerturbationSize;
  data.detectSingularities = environment.UseRobustSingularityHandling;
}

/// Tells the engine what it may leave uncomputed.
void setSensingFlags(const MachineObjects& objects, MachineData& data) {
  // Stops at the first object whose query answers true; empty bins give false.
  const auto any = [&](std::initializer_list<MechClass> classes, bool (MechObj::*senses)() const) {
    return std::ranges::any_of(
        classes, [&](MechClass mechClass) { return std::ranges::any_of(objects.bin(mechClass), senses); });
  };
  // A cut joint, with its sensors, stands among the constraints.
  data.haveVelocitySensors = any({BODY, JOINT, CONSTRAINT}, &MechObj::hasVelocitySensors);
  data.haveAccelerationSensors = any({BODY, JOINT, CONSTRAINT}, &MechObj::hasAccelerationSensors);
  // Constraints are left out here, so a force sensor on a cut joint sets
  // haveConstraintForceSensors instead.
  data.haveForceSensors = any({JOINT}, &MechObj::hasForceSensors);
  data.haveEffectiveForceSensors = any({JOINT}, &MechObj::hasEffectiveForceSensors);
  data.haveConstraintForceSensors = any({CONSTRAINT}, &MechObj::hasForceSensors);
}

}  // namespace

// Builds the record from the tree and the sorted objects, then connects it to data that the kernel
// and this machine keep. The kernel and the machine must therefore outlive the use of the record.
// If buildMachineData throws, the unique_ptr frees the record.
std::unique_ptr<MechanismRecord> Machine::createMechanism() {
  auto record =
      std::make_unique<MechanismRecord>(fTree, fObjects.table(), fObjects.binAs<CConstraint>(CONSTRAINT), makeKey());
  Mechanism& mechanism = record->mechanism();
  mechanism.errorCallback = engineErrorCallback;
  mechanism.transform2D = fTransform2DHandle;

  const std::span<double> values = fKernel->runtimeDataContext().getRuntimeVector();
  const std::span<double> parameters = fKernel->runtimeDataContext().getParameterVector();
  mechanism.nruntimeData = static_cast<int32_t>(values.size());
  // The record borrows this array and the parameters below without copying them. Writing through
  // the record changes the kernel's values, and a reallocation there would leave the pointers
  // dangling.
  mechanism.runtimeData = values.data();
  mechanism.nruntimeParameters = static_cast<int32_t>(parameters.size());
  mechanism.runtimeParameters = parameters.data();

  mechanism.warningFlags->warnOnRedundantConstraints = fKernel->modelEnv().WarnOnRedundantConstraints;
  mechanism.warningFlags->warnOnUnstableNumberOfConstraints = fKernel->modelEnv().WarnOnSingularInitialAssembly;

  buildMachineData(*mechanism.data);
  return record;
}

// The order matters: the check at the end needs the state count and the mode, so countStates and
// copySettings must have run before it.
void Machine::buildMachineData(MachineData& data) {
  data.machine = this;
  // Only the pointer is stored, so it is good only while the ground's name string stays unchanged.
  data.system = fRootGround->getName().c_str();
  data.numBlock1States = countStates();
  copySettings(*fEnvironment, data);
  setSensingFlags(fObjects, data);
  countModes(data);
  setIOPortCounts(data);

  // Inverse dynamics is the forward dynamics of an open tree whose every joint is driven.
  if (data.mode == ANALYSIS_INVERSE_DYNAMICS) {
    if (!fObjects.bin(CONSTRAINT).empty()) {
      throw ErrExcept(MC_InverseDynamicsOnLoopModel);
    }
    // A remaining state is a motion that no driver prescribes, so the forces could not be found
    // from given motion alone.
    if (data.numBlock1States != 0) {
      throw ErrExcept(MC_InverseDynamicsWithFreeDOF);
    }
    // From here on the record no longer shows that inverse dynamics was asked for.
    data.mode = ANALYSIS_FORWARD_DYNAMICS;
  }
}

int Machine::countStates() const {
  int count = 0;
  for (const MechObj* object : fObjects.all()) {
    count += object->getNumStates();
  }
  return count;
}

// Adds to what the record holds, so the counters must start at zero and this must run once per
// record. Objects with 2 and 3 zero crossing functions raise numZcFunctions by 5, and objects
// without event data add nothing.
void Machine::countModes(MachineData& data) const {
  for (const MechObj* object : fObjects.all()) {
    if (const MechObjEventData* events = object->getEventData()) {
      data.numZcFunctions += events->getNumZcFunctions();
      data.numModes += events->getNumModes();
      data.haveEvents = data.haveEvents || events->haveEvents();
    }
  }
}

// Makes the suffix of this machine's generated C names. A model "my-model 1" whose
// representative's name hashes to 0x1a2b gives my_model_1_1a2b. Machines of one model share the
// first part, so the hash is what tells them apart.
std::string Machine::makeKey() const {
  // Explicit ranges keep the result independent of the locale. Each byte of a multibyte character
  // fails the test and becomes an underscore of its own.
  const auto isIdentifierCharacter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  std::string key = fKernel->modelName();
  std::ranges::replace_if(key, std::not_fn(isIdentifierCharacter), '_');

  // An underscore, up to 8 digits of a 32-bit value and the terminator take 10 of the 16 bytes.
  std::array<char, 16> hash{};
  std::snprintf(hash.data(), hash.size(), "_%x", hq_hash_string(0, fRepresentative->getName()));
  return key + hash.data();
}

}  // namespace mech
