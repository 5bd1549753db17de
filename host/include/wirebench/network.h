// How a physical domain reads one connected network of blocks. The host builds and owns these records; they stay
// valid until the compile has ended. A plug-in reads them through the qv functions.
#pragma once

#include <string>

#include <wirebench/object.h>

/// Designates a block. In a chain behind a head connection it is also one physical connection to that block.
struct QVConnection {
  WBObject* block = nullptr;
  double portHandles[2] = {-1, -1};  ///< on the item's block and on the designated one; -1 in a head connection
  std::string portTag;               ///< of the port on the item's block
  const QVConnection* next = nullptr;
};

/// One block of a network.
struct QVListItem {
  const QVConnection* head = nullptr;
  const QVListItem* next = nullptr;
};

/// A command for the domain in place of a compile. The domain fills `outputs`, which the host then owns.
struct QVBackDoor {
  int token = 0;
  int outputCount = 0;
  nyArray** outputs = nullptr;
  int inputCount = 0;
  const nyArray* const* inputs = nullptr;
};

/// One network, its blocks in creation order.
struct QVMachineData {
  WBObject* model = nullptr;
  const QVListItem* firstItem = nullptr;
  QVBackDoor* backDoor = nullptr;
};

/// Null for an ordinary compile.
QVBackDoor* qvGetMachineBackDoor(const QVMachineData* machine);
double qvGetMachineRootBDHandle(const QVMachineData* machine);
const char* qvGetMachineRootBDName(const QVMachineData* machine);

const QVListItem* qvGetMachineDataList(const QVMachineData* machine);
const QVListItem* qvGetListItemNextItem(const QVListItem* item);
/// The head connection, which designates the item's own block.
const QVConnection* qvGetListItemConnection(const QVListItem* item);
const QVConnection* qvGetConnectionNextConnection(const QVConnection* connection);

/// End 0 is the port on the item's block, end 1 the port on the designated block.
double qvGetPortHandle(const QVConnection* connection, int end);
/// Only end 0 has a tag.
const char* qvGetPortTag(const QVConnection* connection, int end);

double qvGetBlockHandle(const QVConnection* connection);
const char* qvGetBlockFullName(const QVConnection* connection);
WBObject* qvGetBlockSimObject(const QVConnection* connection);
/// Calls `callback` with each dialog parameter, "ClassName" among them.
void qvGetBlockData(const QVConnection* head, QVBlockDataCallback callback, void* context);

void qvEvaluateEngineBlockParams(double blockHandle);
/// Called with true before and with false after a plug-in writes a parameter of the block. Accepts null.
void qvInCallback(WBObject* block, bool entering);

/// Whether the compile or run under way has failed.
bool qvHaveErrors();
/// The host's side of qvHaveErrors.
void qvSetHaveErrors(bool failed);
