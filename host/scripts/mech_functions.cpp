#include "host/scripts/mech_functions.h"

#include <algorithm>

#include <numerion/interpreter.h>

#include "host/diagram/compilation.h"
#include "host/diagram/model.h"
#include "host/scripts/diagram_functions.h"
#include "host/scripts/spline.h"

namespace host {
namespace {

Model& modelOf(const nyArray* reference) { return objectOf(reference).model(); }

void doNothing(const InCall& /*call*/) {}

void giveEmpty(const InCall& call) { call.setResult(nyCreateDoubleMatrix(0, 0)); }

/// (path, name, value, name, value, ...). A kept machine may write to a block that has been removed or renamed since.
void storeParameters(const InCall& call) {
  if (auto* block = dynamic_cast<Block*>(ArrayToWBObject(call.input(0)))) {
    for (std::size_t i = 1; i < call.inputs.size(); i += 2) {
      block->store(call.text(i), call.input(i + 1));
    }
  }
}

/// (model) asks; (model, flag) sets.
void modelDirty(const InCall& call) {
  Model& model = modelOf(call.input(0));
  if (call.inputs.size() > 1) {
    model.dirty = call.number(1) != 0;
  } else {
    call.setResult(nyCreateString(model.dirty ? "on" : "off"));
  }
}

/// (ground handles) gives the oldest ground.
void pickRoot(const InCall& call) {
  const auto handles = nyGetDoubles(call.input(0));
  if (handles.empty()) {
    nyErrMsgTxt("There is no ground to pick from.");
  }
  call.setResult(nyCreateDoubleScalar(std::ranges::min(handles)));
}

/// ("on" or "off", joint handles)
void markCutJoints(const InCall& call) {
  const bool on = call.text(0) == "on";
  for (const double handle : nyGetDoubles(call.input(1))) {
    blockOf(handle).markedAsCut = on;
  }
}

/// ("add", ground handle)
void exposeTrimPorts(const InCall& call) { blockOf(call.number(1)).exposesTrimPorts = true; }

void modelEnvironment(const InCall& call) { call.setResult(nyCreateObject(modelOf(call.input(0)).modelEnvironment())); }

void machineEnvironment(const InCall& call) {
  call.setResult(nyCreateObject(modelOf(call.input(0)).machineEnvironment()));
}

/// Row 3 k + d holds coordinate d of piece k; the columns run from the cubic term to the constant.
NyPtr coefficientTable(const Spline& spline) {
  NyPtr table = nyCreateDoubleMatrix(3 * spline.pieces.size(), 4);
  double* next = nyGetPr(table.get());
  for (const auto term : {&Spline::Piece::a, &Spline::Piece::b, &Spline::Piece::c, &Spline::Piece::d}) {
    for (const Spline::Piece& piece : spline.pieces) {
      next = std::ranges::copy(piece.*term, next).out;
    }
  }
  return table;
}

/// (3-by-N points, end conditions)
void constructSpline(const InCall& call) {
  const auto values = nyGetDoubles(call.input(0));
  if (nyGetM(call.input(0)) != 3) {
    nyErrMsgTxt("The break points must have three coordinates each.");
  }
  std::vector<Point> points;
  for (std::size_t i = 0; i < values.size(); i += 3) {
    points.push_back({values[i], values[i + 1], values[i + 2]});
  }
  const Spline spline =
      interpolate(std::move(points), call.text(1) == "periodic" ? SplineEnds::kPeriodic : SplineEnds::kNatural);

  NyPtr result = nyCreateStructMatrix(1, 1, {"dim", "pieces", "breaks", "coefs"});
  nySetField(result.get(), 0, "dim", nyCreateDoubleScalar(3));
  nySetField(result.get(), 0, "pieces", nyCreateDoubleScalar(static_cast<double>(spline.pieces.size())));
  nySetField(result.get(), 0, "breaks", nyCreateDoubleMatrix(1, spline.breaks.size(), spline.breaks.data()));
  nySetField(result.get(), 0, "coefs", coefficientTable(spline));
  call.setResult(std::move(result));
}

/// (window, command, data). A window is its model's handle.
void viewerCommand(const InCall& call) {
  const std::string command = call.text(1);
  const nyArray* data = call.inputs.size() > 2 ? call.input(2) : nullptr;
  Model& model = modelOf(command == "openwindow" ? data : call.input(0));
  const double time = model.compilation() == nullptr ? 0 : model.compilation()->bench.time;
  call.setResult(model.viewer().receive(command, data, time));
}

}  // namespace

void defineMechFunctions() {
  // Without an editor there is nothing to prepare, draw, notify or clean up, and no diagram has subsystems.
  inDefineFunction("mech_initSerializer", doNothing);
  inDefineFunction("mech_iconLoad", giveEmpty);
  inDefineFunction("mech_blkNotify", doNothing);
  inDefineFunction("mech_cleanup", giveEmpty);
  inDefineFunction("mech_detectNonVirtualBoundaries", giveEmpty);

  inDefineFunction("mech_propstore", storeParameters);
  inDefineFunction("mech_bdDirty", modelDirty);
  inDefineFunction("mech_pick_root", pickRoot);
  inDefineFunction("mech_cutAffordance", markCutJoints);
  inDefineFunction("mech_constraintOutput", exposeTrimPorts);
  inDefineFunction("mech_model_environment", modelEnvironment);
  inDefineFunction("mech_machine_environment", machineEnvironment);
  inDefineFunction("mech_constructSpline", constructSpline);
  inDefineFunction("mech_vzdraw", viewerCommand);
}

}  // namespace host
