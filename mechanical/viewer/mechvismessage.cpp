/*
 * Turns each message into state changes of a model's viewer record. Most deliveries read the
 * model's environment afresh and pass adjustState a target; the compile message carries its own
 * environment and also hands over its machine. Bodies are gathered in MVS_COMPILING and shown on
 * the step above it, so the compile messages must come before the update or start message.
 */
#include "mechanical/viewer/mechvismessage.h"

#include <numerion/xo.h>

#include "mechanical/compiler/machine.h"
#include "mechanical/registry/mechapplication.h"
#include "mechanical/viewer/mechvismanager.h"

namespace mech {
namespace {

ModelEnvironment environmentOf(const MechVisRec& record) { return getModelEnvironment(record.modelHandle()); }

/// Lets scripts construct a message and send it to the model of a path or a handle.
template <class Message>
bool declareMessageClass() {
  const auto sendToPath = [](Message& message, XOArgs args) {
    const NyPtr handle = getParamByPath(std::get<std::string>(args[0]), "Handle");
    MechVisManager::instance().send(firstHandle(handle.get()), message);
  };
  const auto sendToHandle = [](Message& message, XOArgs args) {
    MechVisManager::instance().send(std::get<double>(args[0]), message);
  };
  // The class name comes from a default-constructed message, so a message that needs constructor
  // arguments cannot be declared this way.
  XOBinder<Message>(getMechApplication().addClass(Message().name()))
      .defaultConstructor()
      .method("send", {&StringType::getType()}, nullptr, sendToPath)
      .method("send", {&DoubleDataType::getType()}, nullptr, sendToHandle);
  return true;
}

[[maybe_unused]] const bool kClassesDeclared[] = {declareMessageClass<UpdateEnvironmentMessage>(),
                                                  declareMessageClass<CloseMessage>()};

}  // namespace

// A record above MVS_EDITING steps down to it, which forgets the bodies of the previous compile.
void InitializeModelMessage::deliver(MechVisRec& record) { record.adjustState(MVS_EDITING, environmentOf(record)); }

void CompileMachineMessage::deliver(MechVisRec& record) {
  if (isShown()) {
    // The first machine lifts the record to MVS_COMPILING, opening the window if need be; for the
    // next ones the state already matches and only bodies are added.
    record.adjustState(MVS_COMPILING, fEnvironment);
    record.addMachine(fMachine);
  }
}

std::string CompileMachineMessage::name() const {
  return "CompileMachineMessage:" + (fMachine->hasBlocks() ? fMachine->getRootGround().getName() : "");
}

void UpdateModelMessage::deliver(MechVisRec& record) {
  const ModelEnvironment environment = environmentOf(record);
  if (environment.VisOnUpdateDiagram) {
    // The way up sends the collected bodies to the window; the way back drops the record's list
    // but leaves them on display.
    record.adjustState(MVS_UPDATING, environment);
    record.adjustState(MVS_EDITING, environment);
  }
}

void StartModelMessage::deliver(MechVisRec& record) {
  const ModelEnvironment environment = environmentOf(record);
  if (environment.VisDuringSimulation) {
    record.adjustState(MVS_SIMULATING, environment);
  }
}

void StopModelMessage::deliver(MechVisRec& record) { record.adjustState(MVS_EDITING, environmentOf(record)); }

void UpdateEnvironmentMessage::deliver(MechVisRec& record) {
  const ModelEnvironment environment = environmentOf(record);
  const bool isWanted = environment.VisOnUpdateDiagram || environment.VisDuringSimulation;
  record.adjustState(isWanted ? MVS_EDITING : MVS_CLOSED, environment);
  // Read by dropRecordAfter once this returns, so a record created just for this message goes
  // again if neither switch is set.
  fClosed = !isWanted;
}

void CloseMessage::deliver(MechVisRec& record) { record.adjustState(MVS_CLOSED, environmentOf(record)); }

}  // namespace mech
