// What the viewer of a model is told. Each message knows the state that the model's switches then ask for.
#pragma once

#include <memory>
#include <string>

#include "mechanical/environment/modelenvironment.h"

namespace mech {

class Machine;
class MechVisRec;

class MechVisMessage {
 public:
  virtual ~MechVisMessage() = default;

  /// Otherwise the message is dropped when the model has no viewer.
  virtual bool createRecordIfMissing() const { return false; }
  virtual void deliver(MechVisRec& record) = 0;
  /// Asked after the delivery, which must then have closed the window.
  virtual bool dropRecordAfter() const { return false; }
  /// For the traces.
  virtual std::string name() const = 0;
};

/// A compile begins.
class InitializeModelMessage final : public MechVisMessage {
 public:
  void deliver(MechVisRec& record) override;
  std::string name() const override { return "InitializeModelMessage"; }
};

/// A machine has been compiled or reused, for a diagram update or for a run.
class CompileMachineMessage final : public MechVisMessage {
 public:
  CompileMachineMessage(std::shared_ptr<Machine> machine, const ModelEnvironment& environment, bool isUpdate)
      : fMachine(std::move(machine)), fEnvironment(environment), fIsUpdate(isUpdate) {}

  bool createRecordIfMissing() const override { return isShown(); }
  void deliver(MechVisRec& record) override;
  std::string name() const override;

 private:
  bool isShown() const { return (fIsUpdate && fEnvironment.VisOnUpdateDiagram) || fEnvironment.VisDuringSimulation; }

  std::shared_ptr<Machine> fMachine;
  ModelEnvironment fEnvironment;
  bool fIsUpdate;
};

/// A diagram update has compiled all machines.
class UpdateModelMessage final : public MechVisMessage {
 public:
  void deliver(MechVisRec& record) override;
  std::string name() const override { return "UpdateModelMessage"; }
};

/// A run starts.
class StartModelMessage final : public MechVisMessage {
 public:
  void deliver(MechVisRec& record) override;
  std::string name() const override { return "StartModelMessage"; }
};

/// A run or an update is over.
class StopModelMessage final : public MechVisMessage {
 public:
  void deliver(MechVisRec& record) override;
  std::string name() const override { return "StopModelMessage"; }
};

/// The model's switches have changed: opens the window if one of them asks for it, else closes it. For scripts.
class UpdateEnvironmentMessage final : public MechVisMessage {
 public:
  bool createRecordIfMissing() const override { return true; }
  void deliver(MechVisRec& record) override;
  bool dropRecordAfter() const override { return fClosed; }
  std::string name() const override { return "UpdateEnvironmentMessage"; }

 private:
  bool fClosed = false;
};

/// The window, or the model, is being closed. For scripts.
class CloseMessage final : public MechVisMessage {
 public:
  void deliver(MechVisRec& record) override;
  bool dropRecordAfter() const override { return true; }
  std::string name() const override { return "CloseMessage"; }
};

}  // namespace mech
