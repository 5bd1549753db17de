// How an engine block finds its machine in the compiler, and hands errors back to it.
#pragma once

#include <wirebench/benchstruct.h>

#include "common/records/binding.h"

namespace dynacore {

/// The first parameter of an engine block. Each machine has one block of each type.
enum class KFunctionType { Kinematic = 1, Dynamic = 2, Event = 3 };

/// The second.
struct MachineKey {
  int32_t modelId = 0;  ///< 0: the block has no machine
  int32_t machineIndex = 0;
};

inline constexpr int kBlockParameterCount = 2;

KFunctionType readKFunctionType(const Benchstruct& block);
MachineKey readMachineKeys(const Benchstruct& block);

/// Tells the compiler, if there is one, whether it may call into the engine.
void notifyCompilerExports(bool loaded);

/// Asks the compiler for the block's machine, and takes over its allocator. Null when there is none.
Mechanism* findMechanism(const Benchstruct& block);

/// The same, through the block's pointer work element.
Mechanism* cachedMechanism(Benchstruct& block);

/// Hands the error that was just recorded to the compiler, which raises it and marks the blocks that it names. When
/// none was, the machine's pending error is raised again.
void reportEngineError(Benchstruct& block);

/// Reports the machine's pending error, and returns whether there is one.
bool reportPendingError(Benchstruct& block, const Mechanism& mechanism);

/// Whether the host is in a pass that builds code of its own from the model.
bool isCodeBuild(const BenchModel& model);

}  // namespace dynacore
