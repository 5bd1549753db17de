#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mech {

class CBody;
class CGround;
class MechObj;
class Netlist;
class RuntimeDataManipulator;
class WFrame;

/// What becomes of a reference to an unknown frame, a reference to another body's frame by name, and a cycle.
enum CompileErrorMode {
  THROW_ERRORS_DURING_COMPILE = 1,
  TOLERATE_ERRORS_DURING_COMPILE = 2  ///< a reference that cannot be followed leads to World
};

/// The graph of references among the working frames of a machine, through which each is placed in World.
class XformNetlist {
 public:
  /// Resolves the names of all references. The netlist and the blocks must outlive the graph.
  XformNetlist(const Netlist& netlist, std::span<CBody* const> bodies, std::span<CGround* const> grounds,
               CompileErrorMode errorMode);

  /// Appends the actual orientation and position of every frame to the run-time program, references first.
  void propagateTransforms(RuntimeDataManipulator& manipulator);

 private:
  enum ReferenceKind {
    POS_CSYS,       ///< whose origin the position is measured from
    POSCOORD_CSYS,  ///< whose axes the position is given in
    ORIENT_CSYS,    ///< whose axes the rotation starts from
    NUM_REFERENCE_KINDS
  };
  static constexpr int kWorld = 0;

  struct XformNode {
    WFrame* frame = nullptr;  ///< null for World
    const MechObj* owner = nullptr;
    bool onBody = false;  ///< other frames have world axes and no references
    std::array<int, NUM_REFERENCE_KINDS> references{};
  };

  void addNode(WFrame& frame, const MechObj& owner, bool onBody);
  void resolveReferences(XformNode& node);
  int resolveReference(const XformNode& node, const std::string& text);
  int resolveNonlocal(const XformNode& node, std::string_view text);
  int findFrame(const MechObj* owner, std::string_view name) const;
  int findPort(const XformNode& node) const;
  int unknownFrame(const XformNode& node, std::string_view name, std::string_view ownerName) const;

  void propagate(RuntimeDataManipulator& manipulator, ReferenceKind kind);
  void applyChain(RuntimeDataManipulator& manipulator, const XformNode& node, ReferenceKind kind) const;
  [[noreturn]] void reportCycle(std::span<const int> cycle) const;

  const Netlist& fNetlist;
  CompileErrorMode fErrorMode;
  std::vector<XformNode> fNodes;  ///< World, the frames of the bodies, and those of the grounds
  std::map<double, int> fNodeAtPort;
  std::map<std::pair<int, std::string_view>, int> fNodeByName;  ///< by the owner's index and the frame's name
  std::string fNonlocalReferences;                              ///< a line of the error message for each
};

}  // namespace mech
