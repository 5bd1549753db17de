/*
 * Gives a ground block its single frame and ties the ground to its environment block. compile()
 * must come first, since attachEnvironment() goes through getWorkingFrame(), which asserts that
 * the frame exists. The list of ports is shared state: the front one is where the frame is shown,
 * and attaching an environment may change which one that is.
 */
#include "mechanical/blocks/bodies/ground.h"

#include <algorithm>

#include "mechanical/blocks/bodies/environmentblock.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

enum StaticIndex { kCoordPositionUnits = 2, kStateVectorMgrId };
constexpr int kCoordPosition = 1;

/// The host object above all models.
constexpr double kHostRoot = 0.0;

class CGroundFactory : public FactoryOf<CGround> {
 public:
  CGroundFactory() {
    addStaticParameter("CoordPositionUnits", kCoordPositionUnits, StringParameter::instance());
    addStaticParameter("StateVectorMgrId", kStateVectorMgrId, IntegerParameter::instance());
    addRuntimeParameter("CoordPosition", kCoordPosition, RuntimeData::VECTOR3, MC_InvalidGroundLocation);
  }
};

const bool kRegistered = registerBlockClass<CGroundFactory>("Ground");

}  // namespace

CGround::CGround(const MechObjKernelInterface& kernel, int index, PortHandles ports)
    : MechObj(kernel, index), fPorts(ports.begin(), ports.end()) {}

CGround::~CGround() = default;

void CGround::compile(RuntimeDataManipulator& manipulator) {
  // Clamps negative ids to one value: -5 becomes -1, while 0 and 7 stay as they are.
  fStateVectorMgrId = std::max(getStaticData().getInteger(kStateVectorMgrId), kNoStateVectorMgr);
  // The zero rotation is what gives the frame world axes; the dialog supplies just the position
  // and its units.
  fFrame = std::make_unique<WFrame>(WFrame::Definition{.name = "GND",
                                                       .posData = getRuntimeData().getData(kCoordPosition),
                                                       .rotData = manipulator.zeroVector(),
                                                       .posunits = getStaticData().getString(kCoordPositionUnits)},
                                    framePort());
  fFrame->compile(manipulator);
}

WFrame& CGround::getWorkingFrame() const {
  qvAssert(fFrame != nullptr, "groundFrame != NULL", getName());
  return *fFrame;
}

void CGround::attachEnvironment(CEnvironmentBlock& block, double port) {
  // Any second attachment throws, even of the same block, and the error names both blocks.
  if (fEnvBlock != nullptr) {
    throw ErrExcept(blocksOf({fEnvBlock, &block}), MC_MultipleEnv);
  }
  fEnvBlock = &block;
  // With ports {a, b} and the environment at a, b moves to the front. If no port matches, the list
  // stays as it is.
  std::erase(fPorts, port);
  // compile() gave the frame the port that was in front then, so it has to be told again after the
  // removal.
  getWorkingFrame().setPortHandle(framePort());
}

void CGround::setStateVectorMgrId(int id) {
  fStateVectorMgrId = id;
  setParam(kHostRoot, "CurrentSystem", getName());
  // Lives until the function returns, so it covers the write of the id but not the call above.
  const InCallbackGuard guard(getHandle());
  setParam(getHandle(), "StateVectorMgrId", std::to_string(id));
}

}  // namespace mech
