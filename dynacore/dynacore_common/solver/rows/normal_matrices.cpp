// J by rows: a row is a unit load on two bodies, and it reaches only the joints between them and the world. Walking
// just those two paths makes a row's cost independent of the rest of the tree.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {
namespace {

/// Carries each row's two loads to the world, calling visit(row number, joint, load) at every joint on the way. The
/// visitor may change the load that goes on. A joint on both paths is visited twice.
template <int Dim, class Visit>
void walkRowPaths(const Mechanism& mechanism, Rows rows, Visit visit) {
  int number = 0;
  const auto walk = [&](const Joint* joint, Load<Dim> load) {
    for (; !isWorld(*joint); joint = joint->pred) {
      visit(number, *joint, load);
      load = carryInward(*joint, load);
    }
  };
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    walk(constraint.joint1, inDim<Dim>(row.bodyJacobian1));
    walk(constraint.joint2, inDim<Dim>(row.bodyJacobian2));
    ++number;
  });
}

/// Carries each row's two loads to the world, calling visit(row number, joint, load) once at every joint that either
/// reaches. From the joint where the two paths meet, the load is their sum.
template <int Dim, class Visit>
void walkRowSums(const Mechanism& mechanism, Rows rows, Visit visit) {
  const auto depth = [](const Joint* joint) {
    int count = 0;
    for (; !isWorld(*joint); joint = joint->pred) ++count;
    return count;
  };
  int number = 0;
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    const auto step = [&](const Joint*& joint, Load<Dim>& load) {
      visit(number, *joint, load);
      load = carryInward(*joint, load);
      joint = joint->pred;
    };
    const Joint* first = constraint.joint1;
    const Joint* second = constraint.joint2;
    Load<Dim> firstLoad = inDim<Dim>(row.bodyJacobian1);
    Load<Dim> secondLoad = inDim<Dim>(row.bodyJacobian2);
    int firstDepth = depth(first);
    int secondDepth = depth(second);
    for (; firstDepth > secondDepth; --firstDepth) step(first, firstLoad);
    for (; secondDepth > firstDepth; --secondDepth) step(second, secondLoad);
    while (first != second) {
      step(first, firstLoad);
      step(second, secondLoad);
    }
    for (Load<Dim> sum = firstLoad + secondLoad; !isWorld(*first);) step(first, sum);
    ++number;
  });
}

/// The largest of the products that dot(load, motion) sums.
double largestTerm(const Load<3>& load, const Motion<3>& motion) {
  double largest = 0;
  for (int i = 0; i < 3; ++i) {
    largest =
        std::max({largest, std::abs(load.moment[i] * motion.angular[i]), std::abs(load.force[i] * motion.linear[i])});
  }
  return largest;
}

/// Each row's size in its own unit (see `normalMatrixScales`): what its diagonal entry of Y W Yᵀ would be if nothing
/// on its way cancelled. A unit row load keeps its force and its moment however the loop lies, and the links carry
/// them to each joint through lever arms no longer than the reach of the links between that joint and the row. The
/// moment of a row's force about a body's reference point does fade, where the row's direction comes to point at it;
/// but the rows of one constraint that carry a force act at one point, and the largest of their sizes stands for
/// each of them of the same unit. So a row's size does not fade where the row does, at a dead centre, and it carries
/// the same unit of length and of mass as the row. A row that holds an angle by the direction of a link, as a
/// connector's rows do, carries a force of one over the link's length: its size is an angle's, and a length row's
/// beside it is not.
template <int Dim, bool MassWeighted>
void sizeRows(const Mechanism& mechanism, Rows rows, double* sizes) {
  // A load of force F and moment M at a body reaches a coordinate of unit motion (ω, v) of a joint on its way with at
  // most (M + F lever) |ω| + F |v|, the lever no longer than the offsets between the two joints' bodies. With ρ the
  // reach of a joint's body from the first moving body on its way, the lever is ρ(body) - ρ(joint), and the squares
  // summed over a path need only these sums. A lever taken from the world's origin, or from the body alone, would
  // make a row's size grow with how far the machine stands from that origin, or how long the chain behind the row is.
  walkBaseToTip(mechanism, [](Link link) {
    const Joint& joint = link.joint;
    const JointAlgebra& algebra = *joint.algebra;
    JointAlgebra::PathSums sums{};
    if (!isWorld(*joint.pred)) {
      sums = joint.pred->algebra->pathSums;
      sums.reach += norm(inDim<Dim>(algebra.parentTransform));
    }
    const double reach = sums.reach;
    const IndexList& free = joint.pointer->freeVelocities;
    for (int f = 0; f < free.size(); ++f) {
      const Motion<Dim> unit = inDim<Dim>(algebra.motionSubspace[free[f]]);
      double angular = dot(unit.angular, unit.angular), linear = dot(unit.linear, unit.linear);
      double mixed = std::sqrt(angular * linear);
      if constexpr (MassWeighted) {
        const double weight = algebra.jointInverse[f * (free.size() + 1)];
        angular *= weight;
        mixed *= weight;
        linear *= weight;
      }
      sums.angular += angular;
      sums.angularReach += reach * angular;
      sums.angularReachSquared += reach * reach * angular;
      sums.mixed += mixed;
      sums.mixedReach += reach * mixed;
      sums.linear += linear;
    }
    joint.algebra->pathSums = sums;
  });

  // While a constraint's rows are sized, those with a force are marked by a negative size.
  int number = 0, first = 0;
  const Constraint* current = nullptr;
  std::array<bool, kMaxRows> isAngle{};
  const auto shareForceRowSizes = [&] {
    for (const bool angles : {false, true}) {
      double largest = 0;
      for (int i = first; i < number; ++i) {
        if (isAngle[i - first] == angles) largest = std::max(largest, -sizes[i]);
      }
      for (int i = first; i < number; ++i) {
        if (sizes[i] < 0 && isAngle[i - first] == angles) sizes[i] = largest;
      }
    }
  };
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    if (&constraint != current) {
      shareForceRowSizes();
      current = &constraint;
      first = number;
    }
    isAngle[number - first] = row.isAngle;
    double size = 0;
    bool carriesForce = false;
    for (const auto& [start, block] :
         {std::pair{constraint.joint1, &row.bodyJacobian1}, std::pair{constraint.joint2, &row.bodyJacobian2}}) {
      if (isWorld(*start)) continue;
      const JointAlgebra::PathSums& sums = start->algebra->pathSums;
      const Load<Dim> load = inDim<Dim>(*block);
      const double force = norm(load.force), moment = norm(load.moment);
      carriesForce |= force > 0;
      // The sums over the path of the levers and their squares, each weighted as |ω|² or |ω| |v|.
      const double lever = std::max(0.0, sums.reach * sums.angular - sums.angularReach);
      const double leverSquared = std::max(
          0.0, sums.reach * sums.reach * sums.angular - 2 * sums.reach * sums.angularReach + sums.angularReachSquared);
      const double mixedLever = std::max(0.0, sums.reach * sums.mixed - sums.mixedReach);
      size += moment * moment * sums.angular + 2 * moment * force * lever + force * force * leverSquared +
              2 * force * (moment * sums.mixed + force * mixedLever) + force * force * sums.linear;
    }
    sizes[number++] = carriesForce ? -size : size;
  });
  shareForceRowSizes();
}

/// Y W Yᵀ, where Y has a column for each free velocity and W a block for each joint.
///
/// Plain: Y = J and W = 1. Mass-weighted: each joint yields to the load on its way, which leaves Y with
/// Y D⁻¹ Yᵀ = J M⁻¹ Jᵀ, so that no outward sweep is needed.
template <int Dim, bool MassWeighted>
[[gnu::flatten]] void normalMatrix(Mechanism& mechanism, double* out, Rows rows) {
  const int m = countRows(mechanism, rows);
  double* Y = mechanism.kdata->rowLoads.data();
  std::fill_n(Y, m * numberFreeVelocities(mechanism), 0.0);
  walkRowPaths<Dim>(mechanism, rows, [&](int row, const Joint& joint, Load<Dim>& load) {
    const JointAlgebra& algebra = *joint.algebra;
    const IndexList& free = joint.pointer->freeVelocities;
    VelocityArray u;
    for (int f = 0; f < free.size(); ++f) {
      u[f] = dot(load, inDim<Dim>(algebra.motionSubspace[free[f]]));
      Y[row + (algebra.firstFreeVelocity + f) * m] += u[f];
    }
    if constexpr (MassWeighted) {
      VelocityArray yield;
      jointResponse(joint, u, yield);
      load -= inertialLoad<Dim>(joint, yield.data());
    }
  });

  // Sum the lower triangle joint by joint, over the span of rows that reach the joint.
  std::fill_n(out, m * m, 0.0);
  for (const Joint& joint : movingJoints(mechanism)) {
    const int n = joint.pointer->freeVelocities.size();
    const double* columns = Y + joint.algebra->firstFreeVelocity * m;
    int end = 0;
    for (int j = m - 1; j >= 0; --j) {
      VelocityArray u, weighted;
      bool reached = false;
      for (int f = 0; f < n; ++f) {
        u[f] = weighted[f] = columns[j + f * m];
        reached |= u[f] != 0;
      }
      if (!reached) continue;
      end = std::max(end, j + 1);
      if constexpr (MassWeighted) jointResponse(joint, u, weighted);
      for (int f = 0; f < n; ++f) {
        for (int i = j; i < end; ++i) out[i + j * m] += weighted[f] * columns[i + f * m];
      }
    }
  }

  for (int j = 0; j < m; ++j) {
    for (int i = j + 1; i < m; ++i) out[j + i * m] = out[i + j * m];
  }
  KinematicData& work = *mechanism.kdata;
  sizeRows<Dim, MassWeighted>(mechanism, rows, (MassWeighted ? work.massRowSizes : work.rowSizes).data());
}

}  // namespace

template <int Dim>
void transposeJacobian(Mechanism& mechanism, double* out) {
  const int height = numberFreeVelocities(mechanism);
  std::fill_n(out, height * countRows(mechanism, Rows::Active), 0.0);
  walkRowSums<Dim>(mechanism, Rows::Active, [&](int row, const Joint& joint, const Load<Dim>& load) {
    double* entry = out + joint.algebra->firstFreeVelocity + row * height;
    for (const int i : joint.pointer->freeVelocities) {
      const Motion<3>& unit = joint.algebra->motionSubspace[i];
      const double sum = dot(load, inDim<Dim>(unit));
      *entry++ = std::abs(sum) <= kRoundoff * largestTerm(embed(load), unit) ? 0 : sum;
    }
  });
}

template <int Dim>
void generateNormalEquations(Mechanism& mechanism, double* out) {
  normalMatrix<Dim, false>(mechanism, out, Rows::Active);
}

template <int Dim>
void buildPlainMatrix(Mechanism& mechanism, double* out, Rows rows) {
  normalMatrix<Dim, false>(mechanism, out, rows);
}

template <int Dim>
void buildMatrix(Mechanism& mechanism, double* out, Rows rows) {
  normalMatrix<Dim, true>(mechanism, out, rows);
}

template <int Dim>
void tightenMassRowSizes(Mechanism& mechanism, Rows rows, const double* massDiagonal, double* sizes, double* scratch) {
  // In J M⁻¹ Jᵀ each joint on a row's way yields to the row's load, and less of it goes on to the joints behind. The
  // size adds every joint's share as if none yielded: along a chain of free joints it grows as the cube of their
  // number, while the diagonal entry stays what the last few links make it, and at an ordinary pose of a long
  // machine the rows far out would look as if their hold were fading. J Jᵀ has no yields: its diagonal entries and
  // the sizes of the same rows grow alike, and their ratio says only how much of them cancels on the way, as at a
  // dead centre, where they cancel in both metrics alike. The force rows of one constraint in one unit, which act at
  // one point, are taken together, as their sizes are: the sum of their diagonal entries does not depend on which way
  // they point, while one of them may point along a chain of joints for good, as the row along a ladder's spine
  // does, or come to point along a folded loop, where it loses its hold. That ratio times the sum of J M⁻¹ Jᵀ's own
  // entries is a size in the rows' unit that follows the yields and does not fade with any one row; it stands where
  // it is the smaller.
  const int m = countRows(mechanism, rows);
  double* plainSizes = scratch;
  double* plainDiagonal = scratch + m;
  sizeRows<Dim, false>(mechanism, rows, plainSizes);
  std::fill_n(plainDiagonal, m, 0.0);
  walkRowSums<Dim>(mechanism, rows, [&](int row, const Joint& joint, const Load<Dim>& load) {
    for (const int i : joint.pointer->freeVelocities) {
      const double entry = dot(load, inDim<Dim>(joint.algebra->motionSubspace[i]));
      plainDiagonal[row] += entry * entry;
    }
  });

  // A row's group: 0 and 1 for a constraint's force rows of lengths and of angles, 2 for a row without a force.
  std::array<int, kMaxRows> group{};
  int number = 0, first = 0;
  const Constraint* current = nullptr;
  const auto tightenGroups = [&] {
    for (int kind = 0; kind < 2; ++kind) {
      double massSum = 0, sizeSum = 0, plainSum = 0;
      for (int i = first; i < number; ++i) {
        if (group[i - first] != kind) continue;
        massSum += std::abs(massDiagonal[i]);
        sizeSum += plainSizes[i];
        plainSum += plainDiagonal[i];
      }
      const double followed = massSum * (sizeSum / plainSum);
      for (int i = first; i < number; ++i) {
        if (group[i - first] == kind && followed > 0 && followed < sizes[i]) sizes[i] = followed;
      }
    }
    for (int i = first; i < number; ++i) {
      if (group[i - first] != 2) continue;
      const double followed = std::abs(massDiagonal[i]) * (plainSizes[i] / plainDiagonal[i]);
      if (followed > 0 && followed < sizes[i]) sizes[i] = followed;
    }
  };
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    if (&constraint != current) {
      tightenGroups();
      current = &constraint;
      first = number;
    }
    const auto pushes = [](const Joint* start, const Load<3>& block) {
      return !isWorld(*start) && norm(inDim<Dim>(block).force) > 0;
    };
    const bool carriesForce =
        pushes(constraint.joint1, row.bodyJacobian1) || pushes(constraint.joint2, row.bodyJacobian2);
    group[number++ - first] = !carriesForce ? 2 : row.isAngle ? 1 : 0;
  });
  tightenGroups();
}

template void transposeJacobian<2>(Mechanism&, double*);
template void transposeJacobian<3>(Mechanism&, double*);
template void generateNormalEquations<2>(Mechanism&, double*);
template void generateNormalEquations<3>(Mechanism&, double*);
template void buildPlainMatrix<2>(Mechanism&, double*, Rows);
template void buildPlainMatrix<3>(Mechanism&, double*, Rows);
template void buildMatrix<2>(Mechanism&, double*, Rows);
template void buildMatrix<3>(Mechanism&, double*, Rows);
template void tightenMassRowSizes<2>(Mechanism&, Rows, const double*, double*, double*);
template void tightenMassRowSizes<3>(Mechanism&, Rows, const double*, double*, double*);

}  // namespace dynacore
