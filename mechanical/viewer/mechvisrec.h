#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <numerion/ny.h>

#include "mechanical/core/hostcalls.h"
#include "mechanical/environment/modelenvironment.h"
#include "mechanical/viewer/mechvisanimation.h"

namespace mech {

class MechObj;

enum MechVisState {
  MVS_CLOSED,
  MVS_UNCONFIGURED,  ///< the window is open
  MVS_EDITING,       ///< and configured
  MVS_COMPILING,     ///< the bodies of a compile are being collected
  MVS_UPDATING,      ///< the window has them
  MVS_SIMULATING     ///< the engine moves them
};

enum MechVisCommand {
  MVC_OPENWINDOW,
  MVC_CONFIG,
  MVC_ADDBLOCK,
  MVC_DELETEBLOCK,
  MVC_EDITBLOCK,
  MVC_DELETEALL,
  MVC_ANIMATIONSETUP,
  MVC_CLOSEWINDOW,
  MVC_ANIMATION,
  MVC_PAUSESIMULATION,
  MVC_CONTINUESIMULATION,
  MVC_STOPSIMULATION,
  MVC_NCMDS
};

/// Whether the host switch "TorvaneVisualizationDiagnostics" asks for traces.
bool visualizationDiagnosticsEnabled();

/// The viewer of one model. It moves through its states one step at a time, and each step sends its commands to the
/// host function "mech_vzdraw".
class MechVisRec {
 public:
  /// Marks a record as busy while it calls the host, whose scripts might otherwise close it from inside that call.
  class BusyScope {
   public:
    explicit BusyScope(MechVisRec& record) : fRecord(record), fWasBusy(std::exchange(record.fBusy, true)) {}
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { fRecord.fBusy = fWasBusy; }

   private:
    MechVisRec& fRecord;
    bool fWasBusy;
  };

  explicit MechVisRec(double modelHandle) : fModelHandle(modelHandle) {}
  MechVisRec(const MechVisRec&) = delete;
  MechVisRec& operator=(const MechVisRec&) = delete;
  ~MechVisRec() { forgetCompile(); }

  /// Going up, an error stops at the last state reached. Going down, every step is taken before the first is raised.
  void adjustState(MechVisState target, const ModelEnvironment& environment);
  /// In MVS_COMPILING: collects a machine's bodies, and connects its hooks if the run is to be animated.
  void addMachine(const std::shared_ptr<Machine>& machine);

  double modelHandle() const { return fModelHandle; }
  /// As it was when first asked for.
  const std::string& modelName();
  /// What the viewer has answered to "openwindow"; null while the window is closed.
  const nyArray* window() const { return fWindow.get(); }
  bool isBusy() const { return fBusy; }

 private:
  static uint8_t animateHook(VisualizationHooks* hooks);
  static uint8_t pauseContinueHook(VisualizationHooks* hooks, int32_t status);
  void machineReady(int machineBit);
  void pauseContinue(int32_t status);

  void stepUp(const ModelEnvironment& environment);
  void stepDown();
  void traceStep(int state);
  void configureWindow();
  void beginAnimation();
  void forgetCompile();
  void closeWindow();
  bool isAnimated() const { return fAnimation && fAnimation->hasMachines(); }

  void sendCommand(MechVisCommand command, const nyArray* data = nullptr, std::span<NyPtr> outputs = {},
                   Quiet quiet = Quiet::No);
  void sendBlockCommand(MechVisCommand command);

  double fModelHandle;
  std::optional<std::string> fModelName;
  MechVisState fState = MVS_CLOSED;
  bool fBusy = false;
  NyPtr fWindow;
  std::vector<std::weak_ptr<const MechObj>> fBodies;  ///< each expires with its machine
  std::optional<MechVisAnimation> fAnimation;         ///< while the record holds a slot of the hooks' table
  NyPtr fAnimationRecords;
};

}  // namespace mech
