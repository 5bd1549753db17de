#pragma once

#include <memory>

#include "common/records/mechanism.h"
#include "mechanical/blocks/states/blockstatemgr.h"

namespace mech {

class CJoint;
class Primitive;

/// The position and velocity states of one joint primitive.
class JointStateMgr : public BlockStateMgr {
 public:
  /// Null for a primitive without states: a weld, or one whose motion is prescribed.
  static std::unique_ptr<JointStateMgr> createForPrimitive(const CJoint& joint, const Primitive& primitive);

  JointStateMgr(std::string blockName, std::string primitiveName, PrimitiveCode kind, bool fixedAtT0 = false);

  int getNumStates(StateType type) const override;
  std::string getStateName(StateType type) const override;
  std::string_view getStateUnits(StateType type) const override;
  void dump(const double* base) const override;

  /// Whether the primitive has an initial condition.
  bool isFixedAtT0() const { return fFixedAtT0; }

 private:
  /// The states that one kind of primitive has.
  struct Layout;

  static const Layout& layoutOf(PrimitiveCode kind);
  static const XOClass& registerRP();
  static const XOClass& registerS();

  const XOClass& registryClass() const override;
  void checkType(StateType type, std::string_view operation) const override;

  const Layout& fLayout;
  bool fFixedAtT0;
};

}  // namespace mech
