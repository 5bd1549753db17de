/*
 * Turns the textual references between working frames into a graph and writes the placement of
 * each frame into the run-time program. The constructor collects all frames as nodes, with World
 * at index 0, and replaces every reference by a node index. propagateTransforms() then walks the
 * graph twice, for orientations and for positions, so that a frame is placed after the one it
 * refers to. The error mode decides whether a bad reference stops the compilation or falls back to
 * World.
 */
#include "mechanical/compiler/graph/xformnetlist.h"

#include <algorithm>

#include <numerion/hq.h>

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/compiler/graph/netlist.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

// Must differ from 0, which is the valid index of World.
constexpr int kNotFound = -1;

bool isSameWord(std::string_view a, std::string_view b) { return hqStrcmpi(a, b) == 0; }

/// "frame@block", the form of an explicit reference.
std::string qualifiedName(std::string_view frame, std::string_view block) {
  return std::string(frame).append("@").append(block);
}

/// Takes the first piece that is not empty off a text of pieces between '@'.
std::string_view takePiece(std::string_view& text) {
  // For "CS1@Arm" the first call returns "CS1" and leaves "@Arm", and the second skips the '@' and
  // returns "Arm". A text that is empty or holds nothing but '@' yields an empty piece.
  text.remove_prefix(std::min(text.find_first_not_of('@'), text.size()));
  const std::string_view piece = text.substr(0, text.find('@'));
  text.remove_prefix(piece.size());
  return piece;
}

std::string describeNonlocalReference(const std::string& frame, const std::string& body, const std::string& target,
                                      bool isAdjoining) {
  constexpr char kNextLine[] = "\n   ";
  std::string entry = (frame.empty() ? "" : frame + " ") + "on " + body + " references " + target;
  // Block names may contain line breaks, which would split the entry in the message.
  std::ranges::replace(entry, '\n', ' ');
  if (!isAdjoining) {
    return kNextLine + entry + ".";
  }
  return kNextLine + entry + "," + kNextLine +
         "which is the same as ADJOINING in this case. Fix by changing the reference to ADJOINING.";
}

}  // namespace

XformNetlist::XformNetlist(const Netlist& netlist, std::span<CBody* const> bodies, std::span<CGround* const> grounds,
                           CompileErrorMode errorMode)
    : fNetlist(netlist), fErrorMode(errorMode), fNodes(1) {
  for (const CBody* body : bodies) {
    for (const auto& frame : body->getWorkingFrames()) {
      addNode(*frame, *body, true);
    }
  }
  for (const CGround* ground : grounds) {
    addNode(ground->getWorkingFrame(), *ground, false);
  }

  // Names are resolved after all frames are in the list, since a reference may lead to a frame of
  // a later block. Frames of grounds keep their zero-initialised references, which mean World.
  for (XformNode& node : fNodes) {
    if (node.onBody) {
      resolveReferences(node);
    }
  }
  // References to other bodies by name are gathered over all frames and reported in one error,
  // whereas an unknown frame throws at once from unknownFrame().
  if (!fNonlocalReferences.empty() && fErrorMode == THROW_ERRORS_DURING_COMPILE) {
    throw ErrExcept(MC_NonlocalReferences, " " + fNonlocalReferences);
  }
}

/// The first frame keeps a port or a name, so a ground's port leads to the world body's copy of its frame.
void XformNetlist::addNode(WFrame& frame, const MechObj& owner, bool onBody) {
  const int index = static_cast<int>(fNodes.size());
  fNodes.push_back({&frame, &owner, onBody});
  fNodeAtPort.try_emplace(frame.portHandle(), index);
  fNodeByName.try_emplace({owner.getIndex(), frame.name()}, index);
}

void XformNetlist::resolveReferences(XformNode& node) {
  // A text that is repeated is resolved, and so reported, once.
  const WFrame::Definition& frame = node.frame->definition();
  const bool sameAxes = isSameWord(frame.poscoord, frame.posref);
  const bool sameRotation = sameAxes && isSameWord(frame.rotref, frame.posref);
  const int origin = resolveReference(node, frame.posref);
  node.references[POS_CSYS] = origin;
  node.references[POSCOORD_CSYS] = sameAxes ? origin : resolveReference(node, frame.poscoord);
  node.references[ORIENT_CSYS] = sameRotation ? origin : resolveReference(node, frame.rotref);
}

// The fixed words are tested before frame names, so a body's own frame called "World" cannot be
// reached by that name. ADJOINING without a frame on the far side means World in both error modes.
int XformNetlist::resolveReference(const XformNode& node, const std::string& text) {
  if (isSameWord(text, "World") || isSameWord(text, "INERTIAL") || isSameWord(text, "(Origin Frame)")) {
    return kWorld;
  }
  if (isSameWord(text, "ADJOINING")) {
    const int adjoining = findPort(node);
    return adjoining == kNotFound ? kWorld : adjoining;
  }
  if (text.find('@') != std::string::npos) {
    return resolveNonlocal(node, text);
  }
  const int local = findFrame(node.owner, text);
  return local == kNotFound ? unknownFrame(node, text, node.owner->getNameText()) : local;
}

int XformNetlist::resolveNonlocal(const XformNode& node, std::string_view text) {
  const std::string_view name = takePiece(text);
  const std::string_view ownerName = takePiece(text);
  // World has no owner, hence the test before its name is read. Any frame of the block will do
  // here, as it serves to find the owner, in which findFrame() then looks up the name.
  const auto owned = std::ranges::find_if(
      fNodes, [&](const XformNode& other) { return other.owner && other.owner->getNameText() == ownerName; });
  const int target = owned == fNodes.end() ? kNotFound : findFrame(owned->owner, name);
  if (target == kNotFound) {
    return unknownFrame(node, name, ownerName);
  }
  fNonlocalReferences += describeNonlocalReference(node.frame->name(), node.owner->getNameText(),
                                                   qualifiedName(name, ownerName), target == findPort(node));
  return target;
}

int XformNetlist::findFrame(const MechObj* owner, std::string_view name) const {
  const auto found = fNodeByName.find({owner->getIndex(), name});
  return found == fNodeByName.end() ? kNotFound : found->second;
}

/// The adjoining frame: the one on the far side of the joint or constraint at this frame's port.
int XformNetlist::findPort(const XformNode& node) const {
  // Goes two links outward. If port 12 of body 3 leads to joint 5, and joint 5 also links to body
  // 7 at port 20, the result is the frame registered at port 20. A joint with both ends on the
  // same body has no far side and gives kNotFound.
  const int body = node.owner->getIndex();
  const double port = node.frame->portHandle();
  if (port <= 0) {
    return kNotFound;
  }
  const NetlistLinks& ofBody = fNetlist.neighbors(body);
  const auto toEdge = std::ranges::find_if(
      ofBody, [&](const NetlistNode& link) { return link.index() != body && link.otherPortHandle() == port; });
  if (toEdge == ofBody.end()) {
    return kNotFound;
  }
  const NetlistLinks& ofEdge = fNetlist.neighbors(toEdge->index());
  const auto toFarSide = std::ranges::find_if(
      ofEdge, [&](const NetlistNode& link) { return link.index() != toEdge->index() && link.index() != body; });
  const auto found = toFarSide == ofEdge.end() ? fNodeAtPort.end() : fNodeAtPort.find(toFarSide->portHandle());
  return found == fNodeAtPort.end() ? kNotFound : found->second;
}

int XformNetlist::unknownFrame(const XformNode& node, std::string_view name, std::string_view ownerName) const {
  if (fErrorMode == THROW_ERRORS_DURING_COMPILE) {
    throw ErrExcept({node.owner->getSimObject()}, MC_UnknownCsys, qualifiedName(name, ownerName));
  }
  return kWorld;
}

void XformNetlist::propagateTransforms(RuntimeDataManipulator& manipulator) {
  // Positions are given in the axes of other frames, so all orientations go first.
  propagate(manipulator, ORIENT_CSYS);
  propagate(manipulator, POS_CSYS);
}

// Walks each chain of references to its end and places it backwards, so every frame is placed
// once. For A to B to World the chain is A, B; B is placed first, then A.
void XformNetlist::propagate(RuntimeDataManipulator& manipulator, ReferenceKind kind) {
  enum class Mark { kUnvisited, kOnChain, kResolved };
  std::vector<Mark> marks(fNodes.size(), Mark::kUnvisited);
  marks[kWorld] = Mark::kResolved;

  std::vector<int> chain;
  for (int start = 1; start < static_cast<int>(fNodes.size()); ++start) {
    // Follow the references until they reach a frame that is placed, or close a cycle.
    int next = start;
    for (; marks[next] == Mark::kUnvisited; next = fNodes[next].references[kind]) {
      marks[next] = Mark::kOnChain;
      chain.push_back(next);
    }
    if (marks[next] == Mark::kOnChain) {
      // The cycle begins where the walk came back in, so frames that merely lead to it are left
      // out. With A to B, B to C and C to B, the chain is A, B, C and the cycle is B, C. When
      // tolerated, both of these then refer to World, while A still refers to B and is placed
      // after it.
      const std::span<const int> cycle(std::ranges::find(chain, next), chain.end());
      if (fErrorMode == THROW_ERRORS_DURING_COMPILE) {
        reportCycle(cycle);
      }
      for (const int member : cycle) {
        fNodes[member].references[kind] = kWorld;
      }
    }

    // Place the frames on the way back.
    for (; !chain.empty(); chain.pop_back()) {
      applyChain(manipulator, fNodes[chain.back()], kind);
      marks[chain.back()] = Mark::kResolved;
    }
  }
}

// A null orientation stands for world axes, which covers World and the frames of grounds.
void XformNetlist::applyChain(RuntimeDataManipulator& manipulator, const XformNode& node, ReferenceKind kind) const {
  const auto axesOf = [&](ReferenceKind axesKind) {
    const XformNode& reference = fNodes[node.references[axesKind]];
    return reference.onBody ? reference.frame->actOrientation() : nullptr;
  };
  if (kind == ORIENT_CSYS) {
    node.frame->addOrientationTo(manipulator, axesOf(ORIENT_CSYS));
  } else {
    // Here the frame pointer is tested rather than onBody, because a ground's frame has world axes
    // but a position of its own.
    const WFrame* origin = fNodes[node.references[POS_CSYS]].frame;
    node.frame->addPositionTo(manipulator, origin ? origin->actPosition() : nullptr, axesOf(POSCOORD_CSYS));
  }
}

void XformNetlist::reportCycle(std::span<const int> cycle) const {
  std::vector<std::string> names;
  std::vector<WBObject*> owners;
  for (const int member : cycle) {
    const XformNode& node = fNodes[member];
    names.push_back(qualifiedName(node.frame->name(), node.owner->getNameText()));
    owners.push_back(node.owner->getSimObject());
  }
  throw ErrExcept(owners, MC_CyclicalDependencyInCsysDefinition, join(names, ", "));
}

}  // namespace mech
