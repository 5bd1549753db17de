#pragma once

#include <memory>
#include <vector>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class CBody;
class CConstraint;
class EnumStrParameter;
class WFrame;

/// The axes in which an edge's dialog gives a vector.
enum class Csys { kBase = 0, kFollower = 1, kWorld = 2 };

/// A joint or a constraint: it joins a base body, at its left port, and a follower body, at its right port.
class CEdge : public MechObj {
 public:
  /// The dialog choices "Base" and "Follower", without and with "World", as Csys values.
  static const EnumStrParameter* csysEnumBaseFollower();
  static const EnumStrParameter* csysEnumWithWorld();

  /// Opens a loop here. A joint returns the constraint that stands for it from now on, which has the joint's index and
  /// must adopt it; a constraint marks itself as cut and returns null.
  virtual std::unique_ptr<CConstraint> cut() = 0;

  /// Takes the body or ground at the far end of the link from `edgePort` to `bodyPort`.
  virtual void attachBody(MechObj& body, double edgePort, double bodyPort);

  /// Null while nothing is attached.
  CBody* getBaseBody() const { return fBase.body; }
  CBody* getFollowerBody() const { return fFollower.body; }
  const WFrame& getBaseFrame() const;
  const WFrame& getFollowerFrame() const;
  /// The frame at which the edge meets `body`, one of its two.
  const WFrame& getFrameOn(const CBody& body) const;
  const WFrame& getFrameOn(SensedSideCode side) const {
    return side == SIDE_BASE ? getBaseFrame() : getFollowerFrame();
  }

  /// `vector`, given in the axes `csys`, in world axes. For World that is `vector` itself.
  const RuntimeData* axisToWorld(RuntimeDataManipulator& manipulator, Csys csys, const RuntimeData* vector) const;

  IOList getSensors() const override { return fSensors; }
  IOList getActuators() const override { return fActuators; }

 protected:
  using MechObj::MechObj;

  /// Joins the same frames of the same bodies as `edge`.
  void copyAttachments(const CEdge& edge);

  std::vector<CIO*> fSensors;
  std::vector<CIO*> fActuators;

 private:
  /// What is attached at one of the two ports.
  struct End {
    CBody* body = nullptr;
    const WFrame* frame = nullptr;
  };

  End& endAt(double port, const MechObj& body);

  SidePorts fPorts;
  End fBase;
  End fFollower;
};

}  // namespace mech
