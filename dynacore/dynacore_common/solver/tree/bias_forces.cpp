// The terms of the equations of motion that do not depend on accelerations.
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {

template <int Dim>
[[gnu::flatten]] void dynamicSweep(Mechanism& mechanism) {
  for (const auto [joint, carried] : movingLinks(mechanism)) {
    JointAlgebra& algebra = *joint.algebra;
    BodyData& body = *carried.data;

    // The arm from the inboard body swings, and so do the joint's axes.
    Motion<Dim> bias = jointMotion<Dim>(joint, algebra.motionSubspaceRate, joint.data->velocities);
    // The inboard body's own acceleration is left out, because the outward sweep in acceleration
    // carries it separately.
    bias.linear +=
        cross(angularInDim<Dim>(joint.pred->algebra->bodyTwist.angular), inDim<Dim>(algebra.parentTransformRate));
    algebra.biasAcceleration = embed(bias);

    // The centre of mass circles the reference point; in space the angular momentum turns too.
    const Angular<Dim> omega = angularInDim<Dim>(algebra.bodyTwist.angular);
    // The moment comes first and starts at zero, which is final in the plane. For mass 2, a centre
    // of mass at (0.5, 0) and a rate of 3, the force is (-9, 0), pointing back to the reference
    // point.
    Load<Dim> load{{}, body.mass * cross(omega, cross(omega, inDim<Dim>(body.centreOfMass)))};
    if constexpr (Dim == 3) {
      const Matrix3& rotation = joint.data->rotation;
      const Matrix3 half = rotation * body.inertia;
      // Entry (i, j) of R I Rᵀ. It has to be stored before the gyroscopic moment below reads it,
      // and bodySpatialInertia uses it too.
      body.referenceInertia = Matrix3::symmetric([&](int i, int j) { return dot(half.row(i), rotation.row(j)); });
      load.moment = cross(omega, body.referenceInertia * omega);
    } else {
      // A turn in the plane leaves this entry unchanged, so no rotation is needed.
      body.referenceInertia(2, 2) = body.inertia(2, 2);
    }
    // Assigned rather than added, so external must run afterwards or its loads are overwritten.
    algebra.biasForce = embed(load);
  }
}

template <int Dim>
[[gnu::flatten]] void external(Mechanism& mechanism) {
  const Vector3 gravity = vectorOf(mechanism.data->gravity);
  for (const auto [joint, body] : movingLinks(mechanism)) {
    Load<3>& biasForce = joint.algebra->biasForce;
    const Vector3 weight = body.data->mass * gravity;
    // Applied loads enter with a minus sign because biasForce stands on the side of the inertial
    // terms.
    biasForce -= {cross(body.data->centreOfMass, weight), weight};

    const BodyActuator* actuators = body.compile->input;
    for (int i = 0; actuators != nullptr && i < actuators->n; ++i) {
      const double* load = actuators->force[i]->real;
      // The point is fixed in the body and is rotated to world axes; the load's components are
      // used as they stand, moment first and then force.
      const Vector3 point = rotate<Dim>(joint.data->rotation, vectorOf(actuators->pos_0[i]));
      biasForce -= shiftLoad(point, Load<3>{Vector3::from(load), Vector3::from(load + 3)});
    }
  }
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->power(constraint);
}

template void dynamicSweep<2>(Mechanism&);
template void dynamicSweep<3>(Mechanism&);
template void external<2>(Mechanism&);
template void external<3>(Mechanism&);

}  // namespace dynacore
