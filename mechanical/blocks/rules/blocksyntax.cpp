/*
 * Defines the connection rules and the order in which they work through a machine's links, so that
 * sensors and actuators end up attached to the blocks they serve and joints and constraints know
 * their bodies. A rule is chosen by the classes at the two ends of a link; it throws for an
 * illegal link, or returns a verdict to keep it or to fold the second block into the first. Later
 * rules rely on earlier ones: bars are checked and dissolved before anything is attached, and
 * leftovers are refused before edges meet their bodies.
 */
#include "mechanical/blocks/rules/blocksyntax.h"

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/bodies/environmentblock.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/io/bodyactuator.h"
#include "mechanical/blocks/io/bodysensor.h"
#include "mechanical/blocks/io/constraintactuator.h"
#include "mechanical/blocks/io/constraintsensor.h"
#include "mechanical/blocks/io/icactuator.h"
#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/blocks/io/jointsensor.h"
#include "mechanical/blocks/joints/joint.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

enum class Side { kLeft, kRight };

// Any port other than the first one on the left counts as right, so the answer holds only for a
// bar with a single left port.
Side portSide(const MechObj& bar, double port) { return port == bar.readSidePorts().left ? Side::kLeft : Side::kRight; }

/// Refuses every link.
class IllegalConnectionSyntax : public BlockSyntax {
 public:
  using BlockSyntax::BlockSyntax;

  Verdict check(MechObj& a, double /*portOfA*/, MechObj& b, double /*portOfB*/) const override {
    throw ErrExcept(blocksOf({&a, &b}), MC_IllegalConnection, a.getClassName(), b.getClassName());
  }
};

/// Refuses a link on one side of a branching bar.
class IllegalLeftRightSyntax : public BlockSyntax {
 public:
  /// `sideName` tells the user what belongs on that side.
  IllegalLeftRightSyntax(BlockFilter misplaced, Side side, const char* sideName)
      : BlockSyntax({BRANCHINGBAR}, misplaced), fSide(side), fSideName(sideName) {}

  Verdict check(MechObj& bar, double portOfBar, MechObj& b, double /*portOfB*/) const override {
    // The filters choose the link by class alone, and the side decides here: a body at the bar's
    // left port passes the kRight rule, while a sensor at that port fails the kLeft rule.
    if (portSide(bar, portOfBar) == fSide) {
      throw ErrExcept(blocksOf({&bar, &b}), MC_IllegalSideConnection, b.getClassName(), fSideName, bar.getClassName());
    }
    return Verdict::kKeep;
  }

 private:
  Side fSide;
  const char* fSideName;
};

/// Merges a bar into the bar on its left.
class BranchingBranchingSyntax : public BlockSyntax {
 public:
  BranchingBranchingSyntax() : BlockSyntax({BRANCHINGBAR}, {BRANCHINGBAR}) {}

  Verdict check(MechObj& a, double portOfA, MechObj& b, double portOfB) const override {
    const Side side = portSide(a, portOfA);
    // A proper chain joins the right side of one bar to the left side of the next. A bar linked to
    // itself, or two bars joined left to left or right to right, have no bar that is the left one,
    // so they are reported as a cycle.
    if (&a == &b || side == portSide(b, portOfB)) {
      throw ErrExcept(blocksOf({&a}), MC_BranchingBarCycleDetected);
    }
    // A link on the left side is met again with the two bars exchanged.
    return side == Side::kRight ? Verdict::kFoldAndDestroy : Verdict::kKeep;
  }
};

/// Merges a bar into the block that it branches.
class BranchableBarSyntax : public BlockSyntax {
 public:
  explicit BranchableBarSyntax(BlockFilter branchable) : BlockSyntax(branchable, {BRANCHINGBAR}) {}

  // No side needs checking here, because an earlier rule has thrown for a branchable block on a
  // bar's right. The verdict runs the pass again once the bar is merged.
  Verdict check(MechObj& /*a*/, double /*portOfA*/, MechObj& /*bar*/, double /*portOfBar*/) const override {
    return Verdict::kFoldAndDestroy;
  }
};

/// Hands a block to the block that it serves, through the host's member function `Attach`, which may want the port.
template <class Host, MechClass HostClass, class Guest, MechClass GuestClass, auto Attach>
class AttachingSyntax : public BlockSyntax {
 public:
  AttachingSyntax() : BlockSyntax({HostClass}, {GuestClass}) {}

  Verdict check(MechObj& a, double portOfA, MechObj& b, double /*portOfB*/) const override {
    // These casts are unchecked. They hold because the filters pass only HostClass and GuestClass,
    // so each alias below must pair a type with the MechClass that its objects return.
    auto& host = static_cast<Host&>(a);
    auto& guest = static_cast<Guest&>(b);
    // Decided at compile time for each alias: a host function that also accepts a double is told
    // at which of the host's ports the guest sits.
    if constexpr (std::is_invocable_v<decltype(Attach), Host&, Guest&, double>) {
      (host.*Attach)(guest, portOfA);
    } else {
      (host.*Attach)(guest);
    }
    // The host now refers to the guest, so the guest must stay alive: kFold lets the host adopt
    // it, where kFoldAndDestroy would delete it.
    return Verdict::kFold;
  }
};

using EnvironmentGroundSyntax =
    AttachingSyntax<CGround, GROUND, CEnvironmentBlock, ENVIRONMENT, &CGround::attachEnvironment>;
using JointActuatorSyntax = AttachingSyntax<CJoint, JOINT, CJointActuator, JOINTACTUATOR, &CJoint::addActuator>;
using JointSensorSyntax = AttachingSyntax<CJoint, JOINT, CJointSensor, JOINTSENSOR, &CJoint::addSensor>;
using JointIcActuatorSyntax = AttachingSyntax<CJoint, JOINT, CIcActuator, JOINTICACTUATOR, &CJoint::addIcActuator>;
using ConstraintActuatorSyntax =
    AttachingSyntax<CConstraint, CONSTRAINT, CConstraintActuator, CONSTRAINTACTUATOR, &CConstraint::addActuator>;
using ConstraintSensorSyntax =
    AttachingSyntax<CConstraint, CONSTRAINT, CConstraintSensor, CONSTRAINTSENSOR, &CConstraint::addSensor>;
using BodyActuatorSyntax = AttachingSyntax<CBody, BODY, CBodyActuator, BODYACTUATOR, &CBody::addActuator>;
using BodySensorSyntax = AttachingSyntax<CBody, BODY, CBodySensor, BODYSENSOR, &CBody::addSensor>;

/// Tells a joint or constraint which body is at which of its ports.
class EdgeBodySyntax : public BlockSyntax {
 public:
  using BlockSyntax::BlockSyntax;

  Verdict check(MechObj& edge, double portOfEdge, MechObj& body, double portOfBody) const override {
    // The cast to CEdge holds because the first filter passes only joints and constraints. The
    // edge's port goes first, then the body's.
    static_cast<CEdge&>(edge).attachBody(body, portOfEdge, portOfBody);
    return Verdict::kKeep;
  }
};

SyntaxRules createSyntaxRules() {
  const BlockFilter edges{JOINT, CONSTRAINT};
  const BlockFilter vertices{BODY, GROUND};
  const BlockFilter branchable{BODY, JOINT, CONSTRAINT};
  const BlockFilter io{BODYSENSOR,      BODYACTUATOR,     JOINTSENSOR,       JOINTACTUATOR,
                       JOINTICACTUATOR, CONSTRAINTSENSOR, CONSTRAINTACTUATOR};
  // Flipping an empty set gives a filter that passes every class.
  const BlockFilter anything = BlockFilter().complement();

  SyntaxRules rules;
  rules.firstPass.push_back(std::make_unique<EnvironmentGroundSyntax>());
  // By now environments have been folded into their grounds, so a ground may be linked only to a
  // joint or constraint. The complement also holds BRANCHINGBAR, so a ground next to a bar is
  // refused here already.
  rules.firstPass.push_back(std::make_unique<IllegalConnectionSyntax>(BlockFilter{GROUND}, edges.complement()));

  // Dissolve the branching bars.
  auto& second = rules.secondPass;
  // Both side rules come before the merging rules, since a merge takes away the bar whose ports
  // they look at.
  second.push_back(std::make_unique<IllegalLeftRightSyntax>(branchable, Side::kRight, "sensor/actuator"));
  second.push_back(std::make_unique<IllegalLeftRightSyntax>(io, Side::kLeft, "body/joint/constraint/driver"));
  // Example: in the chain body, bar A, bar B, sensor, B folds into A, then A into the body, and
  // BodySensorSyntax can attach the sensor.
  second.push_back(std::make_unique<BranchingBranchingSyntax>());
  second.push_back(std::make_unique<BranchableBarSyntax>(branchable));

  // Fold the sensors and actuators that suit their neighbours.
  second.push_back(std::make_unique<JointActuatorSyntax>());
  // A guest next to the wrong host matches none of these rules and stays linked: a joint sensor on
  // a body reaches the `io` rule below, which refuses it.
  second.push_back(std::make_unique<JointSensorSyntax>());
  second.push_back(std::make_unique<JointIcActuatorSyntax>());
  second.push_back(std::make_unique<ConstraintActuatorSyntax>());
  second.push_back(std::make_unique<ConstraintSensorSyntax>());
  second.push_back(std::make_unique<BodyActuatorSyntax>());
  second.push_back(std::make_unique<BodySensorSyntax>());

  // What is left must alternate between edges and bodies.
  second.push_back(std::make_unique<IllegalConnectionSyntax>(io, anything));
  second.push_back(std::make_unique<IllegalConnectionSyntax>(edges, edges));
  second.push_back(std::make_unique<IllegalConnectionSyntax>(vertices, vertices));
  second.push_back(std::make_unique<EdgeBodySyntax>(edges, vertices));
  return rules;
}

}  // namespace

const SyntaxRules& syntaxRules() {
  static const SyntaxRules rules = createSyntaxRules();
  return rules;
}

}  // namespace mech
