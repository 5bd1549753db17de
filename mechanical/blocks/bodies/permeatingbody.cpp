/*
 * Builds the body that stands for the world, from a "CG" frame at the origin and a copy of each
 * ground's frame. The grounds must be compiled before the constructor runs, because it asks them
 * for their frames. The copies are definitions, so this body's own compile() has to process them
 * before postCompile() uses the CG position.
 */
#include "mechanical/blocks/bodies/permeatingbody.h"

#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/builtinkernel.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

class CPBodyKernel : public BuiltInKernel {
 public:
  CPBodyKernel() : BuiltInKernel("PermeatingBody", kClassNameIndex + 1) {
    // Where an error mentions the world body, the user has drawn a ground.
    fStaticData.setValue(kClassNameIndex, std::make_unique<StringData>("Ground"));
  }
};

}  // namespace

CPBody::CPBody(std::span<CGround* const> grounds, RuntimeDataManipulator& manipulator)
    : CBody(std::make_unique<CPBodyKernel>()) {
  // Added before the grounds' frames to keep "CG" first in the list.
  addWorkingFrame(std::make_unique<WFrame>(
      WFrame::Definition{.name = "CG", .posData = manipulator.zeroVector(), .rotData = manipulator.zeroVector()}));
  for (const CGround* ground : grounds) {
    addWorkingFrame(ground->getWorkingFrame().copyDefinition());
  }
}

void CPBody::postCompile(RuntimeDataManipulator& manipulator, const Tree& /*tree*/, const ObjectTable& /*objects*/) {
  Body& body = *getExecData();
  // The root has no predecessor, so its record points to itself.
  body.pred = &body;
  body.compile->pos_0 = manipulator.handleOf(manipulator.scale(getCGFrame().actPosition(), -1.0));
  body.compile->mass = manipulator.handleOf(manipulator.zero());
  body.compile->J_0 = manipulator.handleOf(manipulator.identity());
}

// Without a port, the CG frame is the answer; real ports are looked up among the grounds' frames.
const WFrame& CPBody::getWorkingFrame(double port) const {
  return port == kNoHandle ? getCGFrame() : CBody::getWorkingFrame(port);
}

}  // namespace mech
