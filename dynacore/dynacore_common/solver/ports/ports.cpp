/*
 * Passes the signals of a port to or from the elements through one cursor that they all share. The
 * order of the loops alone therefore decides which signal belongs to which element.
 */
#include "dynacore/dynacore_common/solver/ports/ports.h"

namespace dynacore {

void kinematicInputs(Mechanism& mechanism, const double* const* port) {
  if (port == nullptr) return;
  InputCursor in{port};
  // Bodies take no motion inputs, so this pass visits the joints alone, and the constraints go on
  // from where the cursor then stands.
  for (Joint& joint : movingJoints(mechanism)) joint.methods->kinematicInputs(joint, in);
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->kinematicInputs(constraint, in);
}

void kinematicOutputs(Mechanism& mechanism, double* out) {
  if (out == nullptr) return;
  OutputCursor cursor{out};
  for (const Link link : movingLinks(mechanism)) {
    link.body.methods->kinematicOutputs(link, cursor);
    link.joint.methods->kinematicOutputs(link.joint, cursor);
  }
  for (const Constraint& constraint : constraints(mechanism)) constraint.methods->kinematicOutputs(constraint, cursor);
}

void dynamicInputs(Mechanism& mechanism, const double* const* port) {
  if (port == nullptr) return;
  InputCursor in{port};
  // An element that took the wrong number of signals would shift those of the elements after it.
  for (const Link link : movingLinks(mechanism)) {
    link.body.methods->dynamicInputs(link, in);
    link.joint.methods->dynamicInputs(link.joint, in);
  }
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->dynamicInputs(constraint, in);
}

void dynamicOutputs(Mechanism& mechanism, double* out) {
  if (out == nullptr) return;
  OutputCursor cursor{out};
  for (const Link link : movingLinks(mechanism)) {
    link.body.methods->dynamicOutputs(link, cursor);
    link.joint.methods->dynamicOutputs(link.joint, cursor);
  }
  for (const Constraint& constraint : constraints(mechanism)) constraint.methods->dynamicOutputs(constraint, cursor);
}

}  // namespace dynacore
