// Opens the closed loops of a machine: every edge outside the spanning tree becomes a constraint.
#include <wirebench/errors.h>

#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/compiler/machineio.h"
#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

/// Shows or hides the diagram's mark of an automatically cut joint.
void markCutJoints(const std::vector<CEdge*>& joints, const char* state) {
  if (joints.empty()) {
    return;
  }
  std::vector<double> handles;
  for (const CEdge* joint : joints) {
    if (joint->getHandle() != kNoHandle) {
      handles.push_back(joint->getHandle());
    }
  }
  const InCallbackGuard inCallback(handles);
  runHostFunction("mech_cutAffordance",
                  {nyCreateString(state).get(), nyCreateDoubleMatrix(handles.size(), 1, handles.data()).get()});
}

}  // namespace

void Machine::cutLoops() {
  std::vector<CEdge*> edges = fObjects.binAs<CEdge>(JOINT);
  const std::vector<CEdge*> constraints = fObjects.binAs<CEdge>(CONSTRAINT);
  edges.insert(edges.end(), constraints.begin(), constraints.end());

  SpanningTree spanning = buildSpanningTree(fNetlist, fObjects.table(), edges, *fRootGround);
  fTree = std::move(spanning.tree);
  for (const CEdge* edge : spanning.dangling) {
    dropDangling(*edge);
  }

  // A joint's cut form takes its place. Going to the front of the bin, it is post-compiled before any gear reads it.
  const std::vector<CEdge*> joints = fObjects.binAs<CEdge>(JOINT);
  std::vector<CEdge*> cutJoints;
  for (const CutEntry& entry : spanning.cutList) {
    if (std::unique_ptr<CConstraint> cutForm = entry.element->cut()) {
      cutJoints.push_back(entry.element);
      cutForm->adopt(fObjects.take(entry.element->getIndex()));
      cutForm->compile(manipulator());
      fObjects.put(std::move(cutForm));
    }
  }

  markCutJoints(joints, "off");
  if (fKernel->modelEnv().ShowCutJoints) {
    markCutJoints(cutJoints, "on");
  }
}

/// Destroys an edge that hangs on one block only, with its sensors and actuators, whose ports are switched off.
void Machine::dropDangling(const CEdge& edge) {
  wbWarning(MC_DanglingJoint, {edge.getName()});
  const IOParamSettings off(false);
  off.applyTo(edge.getSensors());
  off.applyTo(edge.getActuators());
  fNetlist.remove(edge.getIndex());
  fObjects.take(edge.getIndex());
}

void Machine::checkConstraintPlacement() const {
  for (const CConstraint* constraint : fObjects.binAs<CConstraint>(CONSTRAINT)) {
    if (!constraint->hasBeenCut()) {
      throw ErrExcept({constraint->getSimObject()}, MC_SyntaxErrorWithConstraints);
    }
  }
}

}  // namespace mech
