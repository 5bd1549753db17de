/*
 * Lets callers walk a machine's network: the list begins at `firstItem`, each item leads to its
 * connections through `head`, and these follow one another through `next`. A connection then gives
 * its port handles and its block. The error flag is separate state, one for the whole process.
 */
#include <wirebench/network.h>

namespace {
bool haveErrors = false;
}  // namespace

QVBackDoor* qvGetMachineBackDoor(const QVMachineData* machine) { return machine->backDoor; }

double qvGetMachineRootBDHandle(const QVMachineData* machine) { return machine->model->handle(); }

const char* qvGetMachineRootBDName(const QVMachineData* machine) { return machine->model->fullName().c_str(); }

const QVListItem* qvGetMachineDataList(const QVMachineData* machine) { return machine->firstItem; }

const QVListItem* qvGetListItemNextItem(const QVListItem* item) { return item->next; }

const QVConnection* qvGetListItemConnection(const QVListItem* item) { return item->head; }

const QVConnection* qvGetConnectionNextConnection(const QVConnection* connection) { return connection->next; }

// Every `end` other than 0 reads the second handle: 1 and 2 both give element 1.
double qvGetPortHandle(const QVConnection* connection, int end) { return connection->portHandles[end == 0 ? 0 : 1]; }

// The tag belongs to end 0; other ends give an empty string, not null.
const char* qvGetPortTag(const QVConnection* connection, int end) {
  return end == 0 ? connection->portTag.c_str() : "";
}

double qvGetBlockHandle(const QVConnection* connection) { return connection->block->handle(); }

const char* qvGetBlockFullName(const QVConnection* connection) { return connection->block->fullName().c_str(); }

WBObject* qvGetBlockSimObject(const QVConnection* connection) { return connection->block; }

// Visits the block of `head` alone, not those of the connections after it.
void qvGetBlockData(const QVConnection* head, QVBlockDataCallback callback, void* context) {
  head->block->visitParameters(callback, context);
}

// A handle that finds no object is ignored.
void qvEvaluateEngineBlockParams(double blockHandle) {
  if (WBObject* block = wbFindObject(blockHandle)) {
    block->evaluateParameters();
  }
}

void qvInCallback(WBObject* block, bool entering) {
  if (block != nullptr) {
    block->markCallback(entering);
  }
}

bool qvHaveErrors() { return haveErrors; }

void qvSetHaveErrors(bool failed) { haveErrors = failed; }
