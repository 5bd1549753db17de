/*
 * Builds a machine's linear model numerically: each independent state and each input is moved in
 * turn about the operating point, the forward dynamics is evaluated again, and differences of the
 * results become Jacobian columns. One pass in qvBlock1Jacobian fills two Jacobians from the same
 * evaluations; the kinematic block's goes straight to the caller, while the dynamic block's waits
 * in Mechanism.ldata until qvBlock2Jacobian copies it out. Linearizer knows the layout of results
 * and columns, and MinimalCoordinates keeps each moved state consistent with the constraints.
 */
#include "dynacore/dynacore_common/solver/linearization/linearization.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/linearization/central_differences.h"
#include "dynacore/dynacore_common/solver/linearization/minimal_coordinates.h"
#include "dynacore/dynacore_common/solver/messages.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"

namespace dynacore {

/// Mechanism.ldata: what the kinematic block's linearization leaves for the dynamic block's.
struct LinearizationData {
  Buffer<double> dynamicBlockJacobian;
};

namespace {

// A screw joint answers from its event field and a general joint from its event list, where one
// EVENT_STICTION entry is enough; other joint types report none.
bool hasStiction(const Joint& joint) {
  if (joint.type == JOINT_SCREW) return engineOf<ScrewJointEngine>(joint).event != 0;
  if (joint.type != JOINT_GENERAL) return false;
  const IndexArrayRead& events = *engineOf<GeneralJointEngine>(joint).eventList;
  return std::ranges::count(std::span(events.index, events.n), EVENT_STICTION) > 0;
}

bool hasStictionElements(const Mechanism& mechanism) {
  bool found = false;
  for (const Joint& joint : movingJoints(mechanism)) found |= hasStiction(joint);
  for (const Constraint& constraint : constraints(mechanism)) found |= constraint.methods->eventTest(constraint);
  return found;
}

/// A copy of an input port, in which one signal at a time can be moved.
class PortCopy {
 public:
  PortCopy(const double* const* port, int width) : values_(width) {
    for (int i = 0; i < width; ++i) {
      if (port != nullptr && port[i] != nullptr) values_[i] = *port[i];
      // The pointers lead into values_, so a write through operator[] is what the engine next
      // reads through port(). Resizing values_ after this would break them.
      elements_.push_back(&values_[i]);
    }
  }

  double& operator[](int i) { return values_[i]; }
  const double* const* port() const { return elements_.empty() ? nullptr : elements_.data(); }

 private:
  Buffer<double> values_;
  Buffer<const double*> elements_;
};

/// Differentiates the model's results, which are the state derivatives, the kinematic block's sensors and the dynamic
/// block's sensors in one vector.
class Linearizer {
 public:
  Linearizer(Mechanism& mechanism, const double* const* motionPort, const double* const* forcePort,
             double* kinematicValues, double* dynamicValues)
      : mechanism_(mechanism),
        states_(mechanism.data->numBlock1States),
        kinematicSensors_(mechanism.data->numBlock1Outputs),
        dynamicSensors_(mechanism.data->numBlock2Outputs),
        motions_(motionPort, mechanism.data->numBlock1Inputs),
        forces_(forcePort, mechanism.data->numBlock2Inputs),
        coordinates_(mechanism),
        differences_(*mechanism.data, resultCount()),
        kinematicValues_(kinematicValues),
        dynamicValues_(dynamicValues) {}

  void run() {
    const MachineData& sizes = *mechanism_.data;
    for (const int i : coordinates_.independentPositions()) {
      stateColumn(i, coordinates_.nominalPosition(i), [&](double change) { coordinates_.movePosition(i, change); });
    }
    for (const int i : coordinates_.independentRates()) {
      stateColumn(firstRate() + i, coordinates_.nominalRate(i),
                  [&](double change) { coordinates_.moveRate(i, change); });
    }

    // Each state column ends with the state's own output.
    for (int state = 0; state < states_; ++state) kinematicStateColumn(state + 1)[-1] = 1;

    // Input columns follow the last state column and are shorter, as they carry no state output.
    // With 4 states and 2 kinematic sensors, state columns take 7 values each, motion columns
    // start at 28 with 6 each, and force columns hold just the 4 derivatives.
    double* column = kinematicStateColumn(states_);
    for (int j = 0; j < sizes.numBlock1Inputs; ++j, column += states_ + kinematicSensors_) motionColumn(j, column);
    for (int j = 0; j < sizes.numBlock2Inputs; ++j, column += states_) forceColumn(j, column);

    // Leave the engine at the operating point.
    Buffer<double> results(resultCount());
    // The last column left moved values in the joints. This evaluation is made for its effect on
    // them, and its results are dropped.
    coordinates_.reset();
    evaluateModel(results.data());
  }

 private:
  std::size_t resultCount() const { return states_ + kinematicSensors_ + dynamicSensors_; }
  /// The curve parameters lie between the positions and the rates.
  int firstRate() const { return states_ - coordinates_.count(); }
  // The stride has one extra place for the state's own output. With 4 states and 2 sensors, state
  // 1 starts at 7 and its output is value 13, just before state 2's column at 14.
  double* kinematicStateColumn(std::ptrdiff_t state) const {
    return kinematicValues_ + state * (states_ + kinematicSensors_ + 1);
  }

  void evaluateModel(double* results) {
    const MechanismMethodTable& methods = *mechanism_.methods;
    // The order matters: motion inputs are set before load() sweeps, so that the sweeps see the
    // driven coordinates, and accelerations are found before the dynamic sensors and state
    // derivatives are written.
    methods.kinematicInputsMethod(mechanism_, motions_.port());
    coordinates_.load();
    methods.kinematicOutputsMethod(mechanism_, results + states_);

    methods.dynamicInputsMethod(mechanism_, forces_.port());
    methods.dynamicSweepMethod(mechanism_);
    methods.externalMethod(mechanism_);
    methods.ricattiMethod(mechanism_);
    methods.lagrangeMethod(mechanism_);
    methods.accelerationMethod(mechanism_, true);
    methods.dynamicOutputsMethod(mechanism_, results + states_ + kinematicSensors_);
    methods.updateStateDerivativesMethod(mechanism_, results);
  }

  // Rows of dependent states are not requested, so they stay unwritten. With 6 positions, 1 curve
  // parameter and 6 rates, firstRate() is 13 - 6 = 7, which skips the parameter in row 6.
  void requestDerivatives(double* column) {
    for (const int i : coordinates_.independentPositions()) differences_.request(i, 1, column + i);
    for (const int i : coordinates_.independentRates()) {
      differences_.request(firstRate() + i, 1, column + firstRate() + i);
    }
  }

  void requestKinematicSensors(double* column) { differences_.request(states_, kinematicSensors_, column + states_); }

  // The dynamic block's columns begin with the force inputs, so state 1 of a machine with 2 force
  // inputs has column 3.
  void requestDynamicSensors(std::ptrdiff_t columnNumber) {
    differences_.request(states_ + kinematicSensors_, dynamicSensors_, dynamicValues_ + columnNumber * dynamicSensors_);
  }

  template <class Move>
  void stateColumn(int state, double nominal, Move move) {
    requestDerivatives(kinematicStateColumn(state));
    requestKinematicSensors(kinematicStateColumn(state));
    requestDynamicSensors(mechanism_.data->numBlock2Inputs + state);
    differences_.differentiate(nominal, [&](double change, double* results) {
      move(change);
      evaluateModel(results);
    });
  }

  /// `adjust` sets the working state once the signal has moved.
  template <class Adjust>
  void inputColumn(double& signal, Adjust adjust) {
    // Each trial starts from the saved value, so changes do not add up. The signal is put back
    // afterwards because later columns read the same port copy.
    const double nominal = signal;
    differences_.differentiate(nominal, [&](double change, double* results) {
      signal = nominal + change;
      adjust();
      evaluateModel(results);
    });
    signal = nominal;
  }

  // The dynamic block has no columns for motion inputs, so its sensors are not requested.
  void motionColumn(int input, double* column) {
    requestDerivatives(column);
    requestKinematicSensors(column);
    inputColumn(motions_[input], [&] {
      // The drivers need the moved signal before followDrivers measures the constraint errors; the
      // same call in evaluateModel would come too late for that.
      mechanism_.methods->kinematicInputsMethod(mechanism_, motions_.port());
      coordinates_.followDrivers();
    });
  }

  // A load changes neither positions nor rates, so no kinematic sensors are requested and the
  // working state stays nominal.
  void forceColumn(int input, double* column) {
    requestDerivatives(column);
    requestDynamicSensors(input);
    inputColumn(forces_[input], [&] { coordinates_.reset(); });
  }

  Mechanism& mechanism_;
  int states_;
  int kinematicSensors_;
  int dynamicSensors_;
  PortCopy motions_;
  PortCopy forces_;
  MinimalCoordinates coordinates_;
  CentralDifferences differences_;
  double* kinematicValues_;
  double* dynamicValues_;
};

}  // namespace

void qvBlock1Jacobian(Mechanism& mechanism, const double* const* motionPort, const double* const* forcePort,
                      double* values) {
  const MachineData& machine = *mechanism.data;
  if (machine.mode != ANALYSIS_FORWARD_DYNAMICS) {
    throw setErrorMsg(
        "Error originates in a Mechanical model. Model can be linearized only in forward dynamics mode. Switch to "
        "forward dynamics mode in Machine Environment before attempting linearization.");
  }
  if (machine.haveEvents && hasStictionElements(mechanism)) throw setErrorMsg(kStictionMessage);

  freeLinearizationData(mechanism);
  const TrialScope trial(mechanism);
  allocatingFor(nullptr, [&] {
    Owned<LinearizationData> kept = makeOwned<LinearizationData>();
    const std::size_t columns = machine.numBlock2Inputs + machine.numBlock1States;
    kept->dynamicBlockJacobian.resize(columns * machine.numBlock2Outputs);
    Linearizer(mechanism, motionPort, forcePort, values, kept->dynamicBlockJacobian.data()).run();
    // Assigned only once run() has returned, so an exception leaves no half-filled Jacobian here
    // for qvBlock2Jacobian to hand over.
    mechanism.ldata = kept.release();
  });
}

void qvBlock2Jacobian(Mechanism& mechanism, double* values) {
  // Without a kept Jacobian the caller's values are left as they are.
  if (mechanism.ldata != nullptr) std::ranges::copy(mechanism.ldata->dynamicBlockJacobian, values);
  freeLinearizationData(mechanism);
}

void qvBlock3Jacobian(Mechanism& /*mechanism*/, double* values) { values[0] = 0; }

void freeLinearizationData(Mechanism& mechanism) { destroyRecord(mechanism.ldata); }

}  // namespace dynacore
