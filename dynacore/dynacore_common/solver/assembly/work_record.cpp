/*
 * Counts the mechanism's position coordinates and constraint rows, then allocates the shared
 * scratch memory of the solver to match. The totals are taken first, so a mechanism without
 * coordinates fails before any record exists. Other steps then write into these vectors through
 * raw pointers, as the event handler does with the saved velocities, so the sizes set here are the
 * bounds those writes must keep.
 */
#include "dynacore/dynacore_common/solver/assembly/work_record.h"

#include <algorithm>
#include <cstddef>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/messages.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

/// Rows may outnumber coordinates until the redundant ones are dropped, so the matrices have room for either square.
void sizeBuffers(KinematicData& work, std::size_t joints, std::size_t coordinates, std::size_t rows) {
  // With 6 coordinates and 9 rows this is 9, and each matrix below holds 81 values; with 9
  // coordinates and 6 rows it holds 54.
  const std::size_t larger = std::max(coordinates, rows);
  for (auto* vector :
       {&work.rowMultipliers, &work.rowResidualCopy, &work.rowProduct, &work.trialResidual, &work.massRowScales,
        &work.rowScales, &work.massRowSizes, &work.rowSizes, &work.heldConstraintValues}) {
    vector->resize(rows);
  }
  // Sized by positions, though velocitiesBeforeLocks takes velocityCount values per moving joint:
  // the velocities must not outnumber the positions.
  for (auto* vector :
       {&work.coordinateCorrection, &work.gradient, &work.acceptedPositions, &work.startPositions,
        &work.reachedPositions, &work.velocitiesBeforeLocks, &work.firstAttemptPositions, &work.branchPositions,
        &work.pathPositions, &work.pathRate, &work.pathGuess, &work.pathStart, &work.pathStartRate, &work.pathSecant,
        &work.probePositions, &work.drivenRowPositions, &work.drivenRowRate}) {
    vector->resize(coordinates);
  }
  for (auto* vector : {&work.drivenValues, &work.drivenTargets, &work.drivenSteps}) vector->resize(coordinates + rows);
  for (auto* rotations :
       {&work.firstAttemptRotations, &work.pathRotations, &work.guessRotations, &work.drivenRowRotations})
    rotations->resize(joints);
  for (auto* vector : {&work.qrTau, &work.massTau, &work.keptTau, &work.qrWork}) vector->resize(larger);
  for (auto* pivots : {&work.pivots, &work.massPivots}) pivots->resize(larger);
  work.lockPositions.resize(coordinates);
  work.seenPositions.resize(coordinates);
  // The size grows with the square of the coordinates: 6 of them take 6 * 16 = 96 values.
  work.lockWork.resize(coordinates * (2 * coordinates + 4));
  work.massRowsHeld.resize(rows);
  work.rowConstraints.resize(rows);
  work.rowNoise.resize(2 * rows);
  work.sizeScratch.resize(2 * rows);
  work.massDiagonal.resize(rows);
  for (auto* matrix : {&work.normalMatrix, &work.massNormalMatrix, &work.keptFactors, &work.rowLoads}) {
    matrix->resize(larger * rows);
  }
}

}  // namespace

void createKinematicData(Mechanism& mechanism) {
  int joints = 0;
  int coordinates = 0;
  for (const Joint& joint : allJoints(mechanism)) {
    ++joints;
    coordinates += joint.info->positionCount;
  }
  if (coordinates == 0) throw setErrorMsg(kNoDofsMessage);

  int constraintRows = 0;
  int constraintCount = 0;
  // Rows count whether or not they are in use now, so a lock that brings one into use later still
  // finds room.
  for (const Constraint& constraint : constraints(mechanism)) {
    constraintRows += constraint.equation->rowCount;
    ++constraintCount;
  }

  allocatingFor(nullptr, [&] {
    KinematicData& work = createRecord(mechanism.kdata);
    // Must be set before the sizing, which adds these rows to those of the constraints.
    work.numQuaternionRows = countQuaternions(mechanism);
    sizeBuffers(work, joints, coordinates, constraintRows + work.numQuaternionRows);
    // Each constraint's flag and count, then its rows.
    work.firstAttemptRows.resize(constraintRows + 2 * static_cast<std::size_t>(constraintCount));
  });
}

void destroyKinematicData(Mechanism& mechanism) { destroyRecord(mechanism.kdata); }

}  // namespace dynacore
