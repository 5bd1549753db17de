/*
 * Drives one model's viewer window up and down a ladder of states. adjustState walks to its target
 * one state at a time, and the steps send their commands through sendCommand. For an animated run
 * the record also holds a slot in a shared table, where the engine's hooks find it, mark it busy
 * and have it send each complete frame. addMachine belongs between the step into MVS_COMPILING,
 * which prepares the animation, and the step out of it, which sends the bodies.
 */
#include "mechanical/viewer/mechvisrec.h"

#include <algorithm>
#include <array>

#include <numerion/hq.h>
#include <numerion/xo_types.h>

#include "mechanical/compiler/machine.h"
#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/nycleaner.h"

namespace mech {
namespace {

// Indexed by MechVisState, so the order must follow that enum.
constexpr const char* kStateNames[] = {"MVS_CLOSED",    "MVS_UNCONFIGURED", "MVS_EDITING",
                                       "MVS_COMPILING", "MVS_UPDATING",     "MVS_SIMULATING"};

// Indexed by MechVisCommand. The array size rejects surplus texts, but a forgotten one would leave
// a null pointer at the end.
constexpr const char* kCommandTexts[MVC_NCMDS] = {
    "openwindow",     "config",      "addblock",  "deleteblock",     "editblock",          "deleteall",
    "animationsetup", "closewindow", "animation", "pausesimulation", "continuesimulation", "stopsimulation"};

/// The records that are being animated. The hooks find theirs by its slot.
std::array<MechVisRec*, 128> recordTable{};

bool diagnosticsEnabled = false;

void onTorvaneVisualizationDiagnosticsFeature(const InCall& call) {
  const nyArray* value = call.inputs.empty() ? nullptr : call.inputs[0];
  // The scalar is read only after the type and emptiness checks; an empty array or one of another
  // type turns the traces off.
  diagnosticsEnabled = (nyIsFullDouble(value) || nyIsLogical(value)) && !nyIsEmpty(value) && nyGetScalar(value) != 0;
}

[[maybe_unused]] const bool kSwitchRegistered =
    registerGuardedSwitch("TorvaneVisualizationDiagnostics", onTorvaneVisualizationDiagnosticsFeature);

/// Runs a hook's work on its record, if that is still there. Returns true after the viewer has failed.
uint8_t runHook(const VisualizationHooks& hooks, const std::function<void(MechVisRec&)>& work) {
  MechVisRec* record = hooks.enabled ? recordTable[hooks.recordSlot] : nullptr;
  if (!record) {
    return false;
  }
  // The scope puts back the earlier mark, so a hook that runs during a delivery leaves the record
  // busy for the rest of it.
  const MechVisRec::BusyScope busy(*record);
  bool failed = false;
  const auto report = [&failed](const QVException& error) {
    error.hostError();
    failed = true;
  };
  guardEntryPoint([&] { work(*record); }, report);
  return failed;
}

}  // namespace

bool visualizationDiagnosticsEnabled() { return diagnosticsEnabled; }

const std::string& MechVisRec::modelName() {
  if (!fModelName) {
    fModelName = nyArrayToString(getParam(fModelHandle, "Name").get());
  }
  return *fModelName;
}

void MechVisRec::adjustState(MechVisState target, const ModelEnvironment& environment) {
  // From MVS_EDITING (2) to MVS_SIMULATING (5), stepUp runs in states 2, 3 and 4. The state
  // advances only after its step has succeeded.
  while (fState < target) {
    traceStep(fState + 1);
    stepUp(environment);
    fState = static_cast<MechVisState>(fState + 1);
  }

  std::optional<ErrExcept> firstError;
  const auto attempt = [&firstError](const auto& work) {
    try {
      work();
    } catch (ErrExcept& error) {
      if (!firstError) {
        firstError = std::move(error);
      }
    }
  };
  while (fState > target) {
    // Tracing may ask the host for the model's name and fail, so it is attempted apart from the
    // step, which must still run.
    attempt([this] { traceStep(fState - 1); });
    attempt([this] { stepDown(); });
    fState = static_cast<MechVisState>(fState - 1);
  }
  if (firstError) {
    throw std::move(*firstError);
  }
}

void MechVisRec::traceStep(int state) {
  if (diagnosticsEnabled) {
    hqPrintf("Adjusting state of %s to %s\n", modelName().c_str(), kStateNames[state]);
  }
}

void MechVisRec::stepUp(const ModelEnvironment& environment) {
  // The case is the state being left: MVS_COMPILING, for example, holds the work that leads to
  // MVS_UPDATING.
  switch (fState) {
    case MVS_CLOSED: sendCommand(MVC_OPENWINDOW, nyCreateDoubleScalar(fModelHandle).get(), {&fWindow, 1}); break;
    case MVS_UNCONFIGURED: configureWindow(); break;
    case MVS_EDITING:
      // This decides for the whole compile: without the switch fAnimation stays empty, no hooks
      // are connected and the later animation commands are skipped.
      if (environment.VisDuringSimulation) {
        beginAnimation();
      }
      break;
    case MVS_COMPILING:
      // Until here the window may still show the bodies of the previous compile, since stepping
      // down to MVS_EDITING does not clear it.
      sendCommand(MVC_DELETEALL);
      sendBlockCommand(MVC_ADDBLOCK);
      break;
    case MVS_UPDATING:
      if (isAnimated()) {
        // The viewer answers with the bodies in the order in which it wants their poses.
        NyPtr bodies;
        sendCommand(MVC_ANIMATIONSETUP, nullptr, {&bodies, 1});
        fAnimationRecords = fAnimation->createRecords(nyGetDoubles(bodies.get()));
      }
      break;
    case MVS_SIMULATING: break;
  }
}

void MechVisRec::stepDown() {
  switch (fState) {
    case MVS_SIMULATING:
      // Released before the command, whose failure would leave this function early.
      fAnimationRecords.reset();
      if (isAnimated()) {
        sendCommand(MVC_STOPSIMULATION);
      }
      break;
    case MVS_COMPILING: forgetCompile(); break;
    case MVS_EDITING: sendCommand(MVC_DELETEALL); break;
    case MVS_UNCONFIGURED: closeWindow(); break;
    case MVS_UPDATING:
    case MVS_CLOSED: break;
  }
}

void MechVisRec::configureWindow() {
  NamedValue settings[] = {{"displayBody", nyCreateString("qhull")}, {"displayFrames", nyCreateString("on")}};
  sendCommand(MVC_CONFIG, createStruct(settings).get());
}

/// Takes a slot of the table. If none is free, the bodies are shown but not animated.
void MechVisRec::beginAnimation() {
  const auto slot = std::ranges::find(recordTable, nullptr);
  if (slot != recordTable.end()) {
    *slot = this;
    // The hooks carry a slot number instead of a pointer to the record, so a call after
    // forgetCompile finds null in the table.
    fAnimation.emplace(VisualizationHooks{.enabled = true,
                                          .animate = animateHook,
                                          .recordSlot = static_cast<int32_t>(slot - recordTable.begin()),
                                          .rotationForm = ROTATION_FORM_MATRIX,
                                          .pause = pauseContinueHook});
  }
}

void MechVisRec::forgetCompile() {
  // The table holds raw pointers, so the slot must be freed before the record dies; the destructor
  // relies on this. Without a slot nothing is replaced, so repeated calls do no harm.
  std::ranges::replace(recordTable, this, nullptr);
  fAnimation.reset();
  fBodies.clear();
}

void MechVisRec::closeWindow() {
  // The user may have closed the window already.
  sendCommand(MVC_CLOSEWINDOW, nullptr, {}, Quiet::Yes);
  // Reached even if the host refuses the command, because Quiet::Yes swallows that error.
  fWindow.reset();
}

void MechVisRec::addMachine(const std::shared_ptr<Machine>& machine) {
  if (!machine->isVisualized()) {
    return;
  }
  std::vector<double> handles;
  for (const MechObj* object : machine->collectVisObjects()) {
    if (object->isVisualized()) {
      // The aliasing constructor points at the object but shares ownership of the machine, so the
      // weak pointer expires with the machine.
      fBodies.emplace_back(std::shared_ptr<const MechObj>(machine, object));
      handles.push_back(object->getHandle());
    }
  }
  if (fAnimation) {
    fAnimation->addMachine(machine, handles);
  }
}

void MechVisRec::sendCommand(MechVisCommand command, const nyArray* data, std::span<NyPtr> outputs, Quiet quiet) {
  if (diagnosticsEnabled) {
    hqPrintf("Sending command %s to %s\n", kCommandTexts[command], modelName().c_str());
  }
  NyCleaner arrays;
  // Before the window exists, as for "openwindow", an empty matrix takes its place so that the
  // command text stays the second argument.
  std::vector<const nyArray*> inputs = {fWindow ? fWindow.get() : arrays.createDoubleMatrix(0, 0),
                                        arrays.createString(kCommandTexts[command])};
  if (data) {
    inputs.push_back(data);
  }
  try {
    callHostFunction(outputs, inputs, "mech_vzdraw");
  } catch (const QVNumerionError& error) {
    if (diagnosticsEnabled) {
      hqPrintf("Sending error handling cmd: %s\n", error.messageText().c_str());
    }
    // Quiet covers only errors of the host call; other exceptions pass through in either case.
    if (quiet == Quiet::No) {
      throw;
    }
  }
}

/// Sends a command with the descriptions of the collected bodies, unless there are none.
void MechVisRec::sendBlockCommand(MechVisCommand command) {
  XOVector descriptions;
  for (const auto& collected : fBodies) {
    // Bodies whose machine is gone by now are left out.
    if (const auto body = collected.lock()) {
      descriptions.push_back(body->getStaticOutput());
    }
  }
  if (!descriptions.empty()) {
    NamedValue fields[] = {{"Body", nyCreateObjectVector(std::move(descriptions))}};
    sendCommand(command, createStruct(fields).get());
  }
}

uint8_t MechVisRec::animateHook(VisualizationHooks* hooks) {
  return runHook(*hooks, [hooks](MechVisRec& record) { record.machineReady(hooks->machineBit); });
}

/// The first machine speaks for the whole model.
uint8_t MechVisRec::pauseContinueHook(VisualizationHooks* hooks, int32_t status) {
  return hooks->machineBit == 0 && runHook(*hooks, [status](MechVisRec& record) { record.pauseContinue(status); });
}

void MechVisRec::machineReady(int machineBit) {
  // The state is tested first, so poses written outside MVS_SIMULATING do not count towards a
  // frame. With two machines, the first to report sends nothing and the second triggers one
  // command for both.
  if (fState == MVS_SIMULATING && fAnimation->machineReady(machineBit)) {
    // The same registry objects are sent for each frame; the viewer reads the current poses
    // through them.
    sendCommand(MVC_ANIMATION, fAnimationRecords.get());
  }
}

void MechVisRec::pauseContinue(int32_t status) {
  if (fState == MVS_SIMULATING && (status == SIMULATION_PAUSE || status == SIMULATION_CONTINUE)) {
    sendCommand(status == SIMULATION_PAUSE ? MVC_PAUSESIMULATION : MVC_CONTINUESIMULATION, fAnimationRecords.get());
  }
}

}  // namespace mech
