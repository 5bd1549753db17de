// The stiction state machine of joints, cut joints and screws.
//
// A locked primitive breaks away when its test force leaves the band between two limits; the three arrive as one record
// of the event block's input. It counts as sliding once it has gathered speed, and locks when it stops, or when it
// accelerates the wrong way while it breaks away. Linked primitives share one record, and lock only all together.
#pragma once

#include <cstdint>

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/records/cursors.h"

namespace dynacore {

/// Frees every primitive with stiction, for the assembly.
void unlockAxes(const PrimitiveElement& element);

/// Chooses the modes from the initial velocities.
void setupInitialModes(const PrimitiveElement& element);

/// One step of the state machine. True when the set of locked coordinates changed.
bool advanceIndependentModes(const PrimitiveElement& element, InputCursor& in);
bool advanceLinkedModes(const PrimitiveElement& element, InputCursor& in);

// A lock that would take the motion of the rest of the machine, as at a dead point, is not taken: the primitive goes
// through zero speed, and its kinetic friction goes on. The event handler decides.

/// Whether a primitive has locked since the event handler last decided.
bool hasNewLocks(const PrimitiveElement& element);

/// Takes the new locks that were not refused.
void keepNewLocks(const PrimitiveElement& element);

/// Frees the refused new locks again, with the velocity and acceleration that they stopped.
void releaseNewLocks(const PrimitiveElement& element);

/// Once the handler has made the motion consistent without them, lets the freed primitives slide the way they move, or
/// break away the way they accelerate.
void aimReleasedLocks(const PrimitiveElement& element);

/// Frees a new lock for a while, as `releaseNewLocks` does, so that another can be judged without it.
void setLockAside(const PrimitiveElement& element, Primitive& primitive);

/// Locks it again.
void takeLockBack(const PrimitiveElement& element, Primitive& primitive);

/// Writes the signals that change sign at a transition: two for each primitive's velocity, and two for each record.
void writeZeroCrossings(const PrimitiveElement& element, InputCursor& in, OutputCursor& out);

/// Writes the modes into the host's mode vector. True when an entry changed.
bool publishModes(const PrimitiveElement& element, int32_t*& modes);

}  // namespace dynacore
