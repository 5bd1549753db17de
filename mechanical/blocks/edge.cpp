#include "mechanical/blocks/edge.h"

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/parameters/staticparameter.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

const EnumStrParameter* CEdge::csysEnumBaseFollower() {
  static const EnumStrParameter choices{{"Base", Csys::kBase}, {"Follower", Csys::kFollower}};
  return &choices;
}

const EnumStrParameter* CEdge::csysEnumWithWorld() {
  static const EnumStrParameter choices{
      {"Base", Csys::kBase}, {"Follower", Csys::kFollower}, {"World", Csys::kWorld}, {"Inertial", Csys::kWorld}};
  return &choices;
}

const RuntimeData* CEdge::axisToWorld(RuntimeDataManipulator& manipulator, Csys csys, const RuntimeData* vector) const {
  switch (csys) {
    case Csys::kBase: return manipulator.transform(getBaseFrame().actOrientation(), vector);
    case Csys::kFollower: return manipulator.transform(getFollowerFrame().actOrientation(), vector);
    case Csys::kWorld: return vector;
  }
  failAssertion({}, "Unknown csys");
}

CEdge::End& CEdge::endAt(double port, const MechObj& body) {
  if (fPorts.left == kNoHandle) {
    fPorts = readSidePorts();
    qvAssert(fPorts.left != kNoHandle, "nyGetNumberOfElements(ny_lconn) > 0");
    qvAssert(fPorts.right != kNoHandle, "nyGetNumberOfElements(ny_rconn) > 0");
  }
  if (port == fPorts.left) {
    return fBase;
  }
  if (port == fPorts.right) {
    return fFollower;
  }
  throw ErrExcept(blocksOf({this, &body}), MC_InvalidBodyEdgeConnection);
}

void CEdge::attachBody(MechObj& body, double edgePort, double bodyPort) {
  End& end = endAt(edgePort, body);
  if (end.body != nullptr) {
    throw ErrExcept(blocksOf({this, end.body, &body}), MC_IllegalConnection, end.body->getClassName(),
                    body.getClassName());
  }
  end.body = dynamic_cast<CBody*>(&body);
  qvAssert(end.body != nullptr, "body != NULL");
  end.frame = &end.body->getWorkingFrame(bodyPort);
}

void CEdge::copyAttachments(const CEdge& edge) {
  fPorts = edge.fPorts;
  fBase = edge.fBase;
  fFollower = edge.fFollower;
}

const WFrame& CEdge::getBaseFrame() const {
  qvAssert(fBase.frame != nullptr, "fBaseBody != NULL", getName());
  return *fBase.frame;
}

const WFrame& CEdge::getFollowerFrame() const {
  qvAssert(fFollower.frame != nullptr, "fFollowerBody != NULL", getName());
  return *fFollower.frame;
}

const WFrame& CEdge::getFrameOn(const CBody& body) const {
  qvAssert(&body == fBase.body || &body == fFollower.body, {}, "can't find body");
  return &body == fBase.body ? getBaseFrame() : getFollowerFrame();
}

}  // namespace mech
