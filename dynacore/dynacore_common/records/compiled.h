// Reading the compiled mechanism: its arrays as values, and its elements as ranges.
#pragma once

#include <cstddef>

#include "common/records/mechanism.h"
#include "dynacore/dynacore_common/numerics/vector.h"

namespace dynacore {

inline bool isPresent(const qvArrayRead* array) { return array != nullptr && array->real != nullptr; }
inline double scalarOf(const qvArrayRead* array) { return array->real[0]; }
inline Vector3 vectorOf(const qvArrayRead* array) { return Vector3::from(array->real); }
inline Matrix3 matrixOf(const qvArrayRead* array) { return Matrix3::from(array->real); }
inline Vector3 axisOf(const AxisRead* axes, int place) { return vectorOf(axes->subaxis[place]); }

/// The compiled record of a joint's or a constraint's kind.
template <class Engine, class Element>
Engine& engineOf(const Element& element) {
  return *static_cast<Engine*>(element.compile);
}

inline bool isPlanar(const Mechanism& mechanism) { return mechanism.allowedSimulationDimensions == DIMENSION_2D; }

/// Whether this is the weld that carries the world body, where every path to the root ends.
inline bool isWorld(const Joint& joint) { return joint.pred == &joint; }

/// Where a joint's outboard point, the reference point of its body, is drawn.
inline Vector3 drawnReferencePoint(const Joint& joint) { return vectorOf(joint.pos_0) + vectorOf(joint.rel_0); }

/// A tree joint with the body that it carries.
struct Link {
  Joint& joint;
  Body& body;
};

/// The places of the first branches of a mechanism, in order. `Pick` says what is seen at a place.
template <auto Pick>
class TreeRange {
 public:
  TreeRange(const Mechanism& mechanism, int branches) : first_(mechanism.branch), last_(first_ + branches) {}

  struct Iterator {
    Branch* const* branch;
    int place = 0;

    decltype(auto) operator*() const { return Pick(**branch, place); }
    void operator++() {
      if (++place == (*branch)->njoints) *this = {branch + 1};
    }
    bool operator!=(const Iterator& end) const { return branch != end.branch; }
  };
  Iterator begin() const { return {first_}; }
  Iterator end() const { return {last_}; }

 private:
  Branch* const* first_;
  Branch* const* last_;
};

inline Joint& jointAt(const Branch& branch, int place) { return *branch.joint[place]; }
inline Link linkAt(const Branch& branch, int place) { return {*branch.joint[place], *branch.body[place]}; }

// Tree order is the order of ports and states. Every link comes before the one that carries it, and the world is last.
inline TreeRange<jointAt> allJoints(const Mechanism& mechanism) { return {mechanism, mechanism.nbranches}; }
inline TreeRange<jointAt> movingJoints(const Mechanism& mechanism) { return {mechanism, mechanism.nbranches - 1}; }
inline TreeRange<linkAt> allLinks(const Mechanism& mechanism) { return {mechanism, mechanism.nbranches}; }
inline TreeRange<linkAt> movingLinks(const Mechanism& mechanism) { return {mechanism, mechanism.nbranches - 1}; }

class ConstraintRange {
 public:
  explicit ConstraintRange(const Mechanism& mechanism) : first_(mechanism.constraint), count_(mechanism.nconstraints) {}

  struct Iterator {
    Constraint* const* place;

    Constraint& operator*() const { return **place; }
    void operator++() { ++place; }
    bool operator==(const Iterator&) const = default;
  };
  Iterator begin() const { return {first_}; }
  Iterator end() const { return {first_ + count_}; }

 private:
  Constraint* const* first_;
  std::ptrdiff_t count_;
};

inline ConstraintRange constraints(const Mechanism& mechanism) { return ConstraintRange(mechanism); }

}  // namespace dynacore
