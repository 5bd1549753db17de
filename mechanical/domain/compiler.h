// The callbacks through which the block-diagram host compiles a model. Each returns the host error of a user error, and
// null after success or after an internal fault has been reported.
#pragma once

#include <wirebench/errors.h>
#include <wirebench/network.h>

namespace mech {

WBError* domainBeginCompile(const char* modelName);
/// Compiles one network, or runs the command of its back door.
WBError* domainMachineCallback(const QVMachineData* machineData);
WBError* domainFinishCompile(const char* modelName);
WBError* domainEndCompile(const char* modelName);

}  // namespace mech
