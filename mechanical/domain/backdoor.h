#pragma once

#include <wirebench/network.h>

namespace mech {

/// Runs a script's command on one network, outside any compile. Its first input, in any case, is the command:
///   "getblocks"    gives the network's block handles, and the names of all block classes;
///   "getstatemgr"  gives the network's "StateVectorMgr" object;
///   "caputure"     reads the network and gives nothing.
void upDate(const QVMachineData* machineData, const QVBackDoor& backDoor);

}  // namespace mech
