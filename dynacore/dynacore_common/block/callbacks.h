// The callbacks of the three engine blocks of a machine. The kinematic block holds the states and places the bodies,
// the dynamic block solves for accelerations and loads, and the event block switches the stiction modes.
#pragma once

#include <wirebench/benchstruct.h>

namespace dynacore {

// ---- Set-up and housekeeping ----

/// The first block of a machine to be sized builds the engine's state.
void blkInitializeSizes(Benchstruct* block);
void blkInitializeSampleTimes(Benchstruct* block);
void blkSetWorkWidths(Benchstruct* block);
void blkSimStatusChange(Benchstruct* block, SimStatusChange status);
/// The event block takes the engine's state down.
void blkTerminate(Benchstruct* block);

// ---- The run ----

void blkStart(Benchstruct* block);
void blkInitializeConditions(Benchstruct* block);
void blkOutputs(Benchstruct* block);
void blkUpdate(Benchstruct* block);
void blkDerivatives(Benchstruct* block);
void blkProjection(Benchstruct* block);
void blkZeroCrossings(Benchstruct* block);
void blkJacobian(Benchstruct* block);

// ---- Code generation ----

/// Writes the block's settings. The kinematic block first has the compiler generate the model's code.
void blkCGW(Benchstruct* block);

}  // namespace dynacore
