#include "dynacore/dynacore3d/quaternion.h"

#include <initializer_list>

namespace dynacore {

Quaternion transformToQuaternion(const Matrix3& rotation, const Quaternion& previous) {
  // The entries of the rotation give the symmetric matrix 4 q qᵀ.
  const Matrix3& r = rotation;
  const Quaternion columns[] = {
      {1 + r(0, 0) - r(1, 1) - r(2, 2), r(1, 0) + r(0, 1), r(2, 0) + r(0, 2), r(2, 1) - r(1, 2)},
      {r(1, 0) + r(0, 1), 1 - r(0, 0) + r(1, 1) - r(2, 2), r(2, 1) + r(1, 2), r(0, 2) - r(2, 0)},
      {r(2, 0) + r(0, 2), r(2, 1) + r(1, 2), 1 - r(0, 0) - r(1, 1) + r(2, 2), r(1, 0) - r(0, 1)},
      {r(2, 1) - r(1, 2), r(0, 2) - r(2, 0), r(1, 0) - r(0, 1), 1 + r(0, 0) + r(1, 1) + r(2, 2)}};

  // The column of the largest component is the best conditioned multiple of q.
  int largest = 3;
  for (const int i : {0, 1, 2}) {
    if (columns[i][i] > columns[largest][largest]) largest = i;
  }
  const Quaternion q = columns[largest] / (2 * std::sqrt(columns[largest][largest]));
  return dot(q, previous) < 0 ? -q : q;
}

}  // namespace dynacore
