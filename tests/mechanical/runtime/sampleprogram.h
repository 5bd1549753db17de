/*
 * Records a complete program in the constructor, with three inputs, checks, steps in place and
 * bound outputs, and leaves the context runnable for tests to update. The handles and mixed are
 * assigned or bound while the steps are recorded, but they lead to packed values once
 * finishManipulating has run.
 */
#pragma once

#include <wirebench/object.h>

#include <vector>

#include "common/math/rotation.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {

/// A packed program that uses every kind of step. Its parameters are an axis, three Euler angles and a radius.
struct SampleProgram {
  // The vector must hold at least seven values: 0 to 2 are the axis, 3 to 5 the angles and 6 the
  // radius.
  explicit SampleProgram(const std::vector<double>& parameters) {
    installMessageCatalogue();
    context.beginBuilding();
    const RuntimeData* axis = context.addInputData("Axis", {&parameters[0], 3});
    const RuntimeData* angles = context.addInputData("Angles", {&parameters[3], 3});
    const RuntimeData* radius = context.addInputData("Radius", {&parameters[6], 1});
    RuntimeDataManipulator& m = context.beginManipulating();

    // Errors of the checks that follow name this block until adjustError is called again; after
    // the call with null they name none.
    m.adjustError(hinge.fullName(), &hinge);
    RuntimeData* unit = m.normalise(axis, {MC_InvalidAxis, "R1"});
    RuntimeData* R = m.toRotationMatrix(common::kEulerZYX, angles);
    m.requireNear(m.det3by3(R), 1e-9, MC_NonOrthoRotMat);
    m.requireNotAligned(unit, m.zAxis(), 0.001, MC_InplaneJointAxisAligned);
    m.requireZero(m.zero(), MC_InvalidTransform);
    m.transform(R, unit, kProductAB, unit);
    axisHandle = m.handleOf(unit);

    m.adjustError(gear.fullName(), &gear);
    m.requirePositive(radius, {MC_GenericError, "no \"radius\"\nhere"});
    m.adjustError(nullptr);
    m.requireLessThan(radius, 100, {MC_GenericError, "too large"});

    // Steps in place, on initial values, would be applied twice by a re-run that began from the compiled values.
    RuntimeData* offset = m.newWorkData({3e-21, 1.2345678901234567e-9, -2});
    // The z part becomes -2 * 0.0254 + radius. C++ leaves open which argument is evaluated first,
    // but neither step reads what the other writes.
    m.add(m.scale(offset, 0.0254, offset), m.multiplyByScalar(m.zAxis(), radius), offset);
    m.bindOutput(m.concatenate({offset, radius, m.cross(unit, axis), m.abs(angles)}), &mixed);
    radiusHandle = m.handleOf(radius);
    context.finishManipulating();
  }

  // Returns a copy, which keeps the old values when the context is updated.
  std::vector<double> packed() { return {context.getRuntimeVector().begin(), context.getRuntimeVector().end()}; }

  WBObject hinge{"m/Hinge"};
  // The backslash keeps the two question marks and the slash from forming a trigraph.
  WBObject gear{"m/Gear?\?/2"};
  RuntimeDataContext context;
  qvArrayRead* axisHandle = nullptr;
  qvArrayRead* radiusHandle = nullptr;
  double* mixed = nullptr;
};

// Zero angles make the rotation the identity, so the axis (2, 0, 0) ends as (1, 0, 0).
inline const std::vector<double> kSampleValues = {2, 0, 0, 0, 0, 0, 5};
inline const std::vector<double> kOtherSampleValues = {0.3, -0.7, 0.2, 0.4, -1.3, 2.2, 0.11};

}  // namespace mech
