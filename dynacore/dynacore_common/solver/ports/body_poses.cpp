#include "dynacore/dynacore_common/solver/ports/body_poses.h"

#include <algorithm>
#include <cmath>

#include "dynacore/dynacore3d/quaternion.h"

namespace dynacore {
namespace {

/// A rotation's unit axis and its angle, from 0 to π. The identity turns about x.
Vector<4> axisAndAngle(const Matrix3& rotation) {
  const Quaternion q = transformToQuaternion(rotation, {0, 0, 0, 1});
  const double halfAngle = std::acos(std::min(q[3], 1.0));
  if (halfAngle == 0 || norm(vectorPart(q)) == 0) return {1, 0, 0, 0};
  const Vector3 axis = normalised(vectorPart(q));
  return {axis[0], axis[1], axis[2], 2 * halfAngle};
}

}  // namespace

bool outputBodyPoses(Mechanism& mechanism) {
  VisualizationHooks& hooks = *mechanism.visualizationHooks;
  int target = 0;
  for (const auto [joint, body] : movingLinks(mechanism)) {
    // The compiled centre of mass: added masses do not move what is drawn.
    Vector3 position = joint.data->referencePoint() + joint.data->rotation * vectorOf(body.compile->pos_0);
    Matrix3 rotation = joint.data->rotation;
    if (isPlanar(mechanism)) {
      const Matrix3 intoPlane = matrixOf(body.compile->transform2D);
      position = transposeTimes(intoPlane, position);
      rotation = transposed(intoPlane) * rotation * intoPlane;
    }

    position.copyTo(hooks.positions[target]);
    if (hooks.rotationForm == ROTATION_FORM_VECTOR_ANGLE) axisAndAngle(rotation).copyTo(hooks.rotations[target]);
    if (hooks.rotationForm == ROTATION_FORM_MATRIX) rotation.copyTo(hooks.rotations[target]);
    ++target;
  }
  return hooks.animate(&hooks) != 0;
}

}  // namespace dynacore
