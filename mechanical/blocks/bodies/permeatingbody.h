#pragma once

#include <span>

#include "mechanical/blocks/bodies/body.h"

namespace mech {

class CGround;

/// The world: the massless root of the body tree. It carries a copy of every ground's frame, so that a joint on any
/// ground attaches to it.
class CPBody : public CBody {
 public:
  CPBody(std::span<CGround* const> grounds, RuntimeDataManipulator& manipulator);

  void compile(RuntimeDataManipulator& manipulator) override { compileWorkingFrames(manipulator); }
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;
  bool isVisualized() const override { return false; }
  XORef getStaticOutput() const override { return nullptr; }

  const WFrame& getWorkingFrame(double port) const override;
  const WFrame& getInboardFrame() const override { return getCGFrame(); }
};

}  // namespace mech
