#include "dynacore/dynacore_common/solver/assembly/drawn_branch.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <utility>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/elements/constraints/driver.h"
#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/assembly/redundancy.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"
#include "dynacore/dynacore_common/solver/projection/nonlinear_solver.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

// A branch is told by the bodies' orientations: where they agree, the loop equations are linear in the slides. Angles
// need no scale, so the same steps serve a machine of any size. Two branches lie apart by a large angle except beside
// a pose where they meet, and a solve from a closed configuration with the held coordinates moved a little lands on
// the near one: a step through which a body turns by more than this is taken again in halves, unless it lands on its
// tangent as closely as such a step must.
constexpr double kLargestTurn = 0.1;     ///< radians
constexpr double kOffTangent = 0.25;     ///< of a step's turn, that its solve may move the bodies from its guess
constexpr double kTangentFloor = 1e-10;  ///< radians, far above the rounding of a solve and far below a branch's turn
constexpr int kRestarts = 2;             ///< of a path that stays off its tangent, each in steps a quarter as long
constexpr double kSliver = 1e-6;         ///< of the rest of a path
constexpr int kHalvings = 16;            ///< of a path's longest step, before it is given up
constexpr double kJoiningStep = 0.5;     ///< of the way from the path's end to the first attempt
constexpr int kMaxRounds = 4000;         ///< and four for each longest step the path needs
constexpr double kRescaling = 16 * std::numeric_limits<double>::epsilon();  ///< of a joint's largest coordinate
// A step on the kept factor is closed only as near as the tangent tests need: each iteration gains about as many digits
// as the one before, and the last of them would take as many again. The path's end is closed to machine precision.
constexpr double kStepCloseness = 1e-2;  ///< of the first move of a step's solve, that its last may be

EngineError unreachable(const char* blockName) {
  return setErrorMsg(
      "Error originates in Mechanical block %s. The starting position that initial conditions or motion inputs give "
      "this joint cannot be reached from the drawn configuration without taking the mechanism apart. Check the initial "
      "conditions, the motion inputs and the drawn configuration.",
      {blockName});
}

/// Whether the assembly holds a primitive's coordinate at a value of its own: an initial condition's, or a motion
/// driver's at the start.
bool isHeld(const Primitive& primitive) {
  const bool moving = primitive.kind == PRIMITIVE_REVOLUTE || primitive.kind == PRIMITIVE_PRISMATIC;
  return primitive.hasInitialCondition ? !primitive.isSpherical() : primitive.isDriven() && moving;
}

bool isDriver(const Constraint& constraint) {
  return constraint.type == CONSTRAINT_ANGLE_DRIVER || constraint.type == CONSTRAINT_LINEAR_DRIVER ||
         constraint.type == CONSTRAINT_DISTANCE_DRIVER;
}

bool hasPrimitives(const Constraint& constraint) {
  return constraint.type == CONSTRAINT_GENERAL || constraint.type == CONSTRAINT_SCREW;
}

/// The order in which a path turns the held coordinates: all at once in proportion, or one after the other.
enum class Schedule { Together, InOrder, InReverse };

/// The coordinates that initial conditions and motion drivers hold, each measured from the drawn configuration: in the
/// tree joints at the values that the first attempt started from, in the cut joints and the drivers at those that
/// they hold when stock is taken of them.
class HeldCoordinates {
 public:
  /// Takes stock of them while they are held in full.
  HeldCoordinates(Mechanism& mechanism, const Buffer<double>& start)
      : mechanism_(mechanism), start_(start), values_(mechanism.kdata->heldConstraintValues) {
    int next = 0;
    forEach(nullptr, [&](const char* blockName, bool angular, double target, double* slot) {
      if (slot != nullptr) values_[next++] = *slot;
      if (target == 0) return;
      if (moved_++ == 0) firstMoved_ = blockName;
      if (!angular) return;
      largestAngle_ = std::max(largestAngle_, std::abs(target));
      largestWrappedAngle_ = std::max(largestWrappedAngle_, std::abs(lessWholeTurns(target)));
      turnsWhole_ |= lessWholeTurns(target) != target;
    });
  }

  /// From here on, takes the held angles less the nearest number of whole turns, and returns whether that changes one.
  bool wrapTurns() {
    wrapped_ = true;
    return turnsWhole_;
  }
  void unwrapTurns() { wrapped_ = false; }

  /// The first joint that an initial condition or a motion driver moves from the drawn configuration, or null.
  const char* firstMoved() const { return firstMoved_; }
  /// How many coordinates they move.
  int moved() const { return moved_; }
  /// The largest angle through which a path turns one of them. A cut joint's row of it vanishes half a turn away
  /// too, so a path must not turn it far in one step.
  double largestAngle(Schedule schedule) const {
    const double largest = wrapped_ ? largestWrappedAngle_ : largestAngle_;
    return schedule == Schedule::Together ? largest : moved_ * largest;
  }

  /// Holds the coordinates where `schedule` has them at the parameter `t` of a path from the drawn configuration (0)
  /// to their held values (1): those of the tree joints in `positions`, the others in the cut joints and drivers.
  void set(double t, Schedule schedule, Buffer<double>& positions) const {
    int rank = 0;
    forEach(positions.data(), [&](const char* /*blockName*/, bool angular, double target, double* slot) {
      const int place = target == 0 ? 0 : rank++;
      const int turn = schedule == Schedule::InReverse ? moved_ - 1 - place : place;
      const double value = wrapped_ && angular ? lessWholeTurns(target) : target;
      *slot = (schedule == Schedule::Together ? t : std::clamp(moved_ * t - turn, 0.0, 1.0)) * value;
    });
  }

 private:
  static double lessWholeTurns(double angle) { return std::remainder(angle, 2 * std::numbers::pi); }

  /// Calls visit(blockName, angular, target, slot) for each held coordinate: `target` is its held value, `angular`
  /// whether that is an angle, and `slot` where it is held, for a tree joint in `positions` or null if they are not
  /// given. A path overwrites the values that the cut joints and the drivers hold, so theirs are the ones recorded
  /// when stock was taken; a cut joint takes its initial conditions anew as well.
  template <class Visit>
  void forEach(double* positions, Visit visit) const {
    int offset = 0;
    for (const Joint& joint : movingJoints(mechanism_)) {
      if (joint.methods->icActuated(joint) || joint.methods->haveMotionDrivers(joint)) {
        for (const Primitive& primitive : PrimitiveElement(joint).primitives.list) {
          const int place = offset + primitive.position;
          if (isHeld(primitive)) {
            visit(joint.blockName, primitive.kind == PRIMITIVE_REVOLUTE, start_[place],
                  positions ? positions + place : nullptr);
          }
        }
      }
      offset += joint.info->positionCount;
    }
    int next = 0;
    const auto visitHeldValue = [&](const char* blockName, bool angular, double& slot) {
      const double target = positions != nullptr ? values_[next] : slot;
      ++next;
      visit(blockName, angular, target, &slot);
    };
    for (Constraint& constraint : constraints(mechanism_)) {
      if (isDriver(constraint)) {
        visitHeldValue(constraint.blockName, constraint.type == CONSTRAINT_ANGLE_DRIVER,
                       dataOf<DriverData>(constraint).drivePosition);
        continue;
      }
      if (!hasPrimitives(constraint)) continue;
      const bool hasInitialConditions = constraint.methods->icActuated(constraint);
      if (!hasInitialConditions && !constraint.methods->haveMotionDrivers(constraint)) continue;
      if (positions != nullptr && hasInitialConditions) constraint.methods->toggleIcEquations(constraint, true);
      const PrimitiveElement element(constraint);
      for (const Primitive& primitive : element.primitives.list) {
        if (isHeld(primitive)) {
          visitHeldValue(constraint.blockName, primitive.kind == PRIMITIVE_REVOLUTE,
                         element.positions[primitive.position]);
        }
      }
    }
  }

  Mechanism& mechanism_;
  const Buffer<double>& start_;
  Buffer<double>& values_;  ///< of the cut joints and drivers, in the order of the visits
  int moved_ = 0;
  const char* firstMoved_ = nullptr;
  double largestAngle_ = 0;
  double largestWrappedAngle_ = 0;
  bool turnsWhole_ = false;  ///< whether a held angle is more than half a turn
  bool wrapped_ = false;
};

/// The rows that the first attempt closed the loops on, and whether a constraint has changed its rows since they were
/// chosen: a path chooses its own as it goes, and where the first attempt's configuration is kept these are kept with
/// it.
class FirstAttemptRows {
 public:
  explicit FirstAttemptRows(Mechanism& mechanism)
      : mechanism_(mechanism), haveRedundantRows_(mechanism.kdata->haveRedundantRows) {
    recordActiveRows(mechanism, mechanism.kdata->firstAttemptRows);
  }

  void restore() const {
    restoreActiveRows(mechanism_, mechanism_.kdata->firstAttemptRows);
    mechanism_.kdata->haveRedundantRows = haveRedundantRows_;
  }

 private:
  Mechanism& mechanism_;
  bool haveRedundantRows_;
};

/// Chooses the independent rows where the joints are: a path leaves the configuration in which the rows in use were
/// chosen, and in an over-constrained loop those that it needs turn as it moves. False if the configuration has no
/// valid coordinates; that error is forgotten.
bool chooseRowsAt(Mechanism& mechanism, const Buffer<double>& positions) {
  try {
    restoreJointPositions(mechanism, positions);
    mechanism.methods->redundantMethod(mechanism, {}, {.noDriverError = true});
    // Beside a dead point a fading row still passes the rank test, and rows that outnumber the free coordinates leave
    // no solve to start: the best-conditioned of them are kept, as many as those coordinates can close.
    KinematicData& work = *mechanism.kdata;
    const int excess = work.numActivePositionRows + work.numQuaternionRows - countFreePositionCoordinates(mechanism);
    if (excess > 0) {
      activateRowsInUse(mechanism);
      selectIndependentRows(mechanism);
      countActiveRows(mechanism);
      const int independent = work.numActivePositionRows;
      activateRowsInUse(mechanism);
      selectIndependentRows(mechanism, independent - excess);
      addDriverRows(mechanism);
      countActiveRows(mechanism);
    }
    return true;
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

void saveRotations(const Mechanism& mechanism, Buffer<Matrix3>& saved) {
  auto next = saved.begin();
  for (const Joint& joint : movingJoints(mechanism)) *next++ = joint.data->rotation;
}

/// The largest angle through which a body has turned since the rotations were saved.
double largestTurn(const Mechanism& mechanism, const Buffer<Matrix3>& saved) {
  double largestSquare = 0;
  auto next = saved.begin();
  for (const Joint& joint : movingJoints(mechanism)) {
    const Matrix3 change = joint.data->rotation - *next++;
    double sum = 0;
    for (const Vector3& column : change.columns) sum += dot(column, column);
    largestSquare = std::max(largestSquare, sum);
  }
  // Two rotations an angle θ apart differ by 2√2 sin(θ/2) in the Frobenius norm.
  return 2 * std::asin(std::min(1.0, std::sqrt(largestSquare / 8)));
}

/// Moves the joints to `positions` and solves for closed loops from there. False if the solve does not converge, or
/// if a configuration on the way has no valid coordinates; that error is forgotten.
bool solveFrom(Mechanism& mechanism, const Buffer<double>& positions, Buffer<Matrix3>* rotations = nullptr) {
  try {
    restoreJointPositions(mechanism, positions);
    if (rotations != nullptr) saveRotations(mechanism, *rotations);
    return mechanism.methods->nonlinearSolverMethod(mechanism, Precision::Machine);
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

/// Moves the joints to `positions`, unless the kept factor was made there, and closes the loops from there with
/// Newton's iteration on that factor of the Jacobian, as `solveFrom` does with the solver.
bool solveOnKeptFactorFrom(Mechanism& mechanism, const Buffer<double>& positions, Buffer<Matrix3>* rotations,
                           bool factorMadeThere) {
  try {
    if (!factorMadeThere) restoreJointPositions(mechanism, positions);
    if (rotations != nullptr) saveRotations(mechanism, *rotations);
    return solveOnKeptFactor(mechanism, kStepCloseness,
                             factorMadeThere ? KeptFactorStart::WhereMade : KeptFactorStart::Here);
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

/// What a path does where its steps stay off their tangent however short.
enum class OffTangent {
  Fails,      ///< it is not followed
  TakenLast,  ///< it is followed once more, each closed step taken where it lands
};

/// How long a path's steps are, as shares of the path.
struct PathSteps {
  double longest;    ///< the first step, and the longest of a path followed again
  double first = 0;  ///< the first step where it starts on a known tangent, if that is longer
  double next = 0;   ///< set to the step that would have followed the last, had the path gone on
  /// The rotations of a closed configuration that the path's end is to be judged by: an end within the assembly
  /// tolerance of it is not closed to machine precision, for that configuration stands in its place.
  const Buffer<Matrix3>* judgedBy = nullptr;
};

/// Follows closed configurations from the current one along a path whose parameter runs from 0 to 1. `place(from,
/// to)` writes into `pathGuess` where a solve for the parameter `to` starts, given the configuration reached at `from`
/// in `pathPositions` and the rate at which it moved there in `pathRate`, and moves the held coordinates. Returns
/// whether it got to 1; the joints are where it got. The first step is `steps.longest` long, or where it starts on a
/// known tangent `steps.first` if that is longer, and no step of a path followed again is longer than `steps.longest`.
///
/// Where a step lands near its guess, the next one grows, beyond the longest turn too while it lands within a quarter
/// of that turn of its guess: a smooth stretch of the path goes in a few steps whatever its length, and a step that
/// lands on another branch there leaves its guess as far as it would in a step of the longest turn.
///
/// Where the guess follows the path's tangent (from its second step on, or from the first where `tangentKnown` says
/// that `pathRate` holds it), a solve that lands on the path moves the bodies from the guess by much less than the step
/// turns them. Where two branches meet, as a parallelogram and its crossed twin do where it lies flat, a solve may land
/// on the other one, which leaves at another tangent: such a step is taken again in halves, so that the path keeps its
/// tangent there. A step that ended just past such a pose shows only in the steps after it, which then stay off their
/// tangent however short: the path is then followed again from its start in shorter steps.
///
/// Steps close the loops with a factor of the Jacobian kept from a configuration that the path reached before them;
/// where that fails, the factor is made again where the iteration got and the iteration goes on with it, and where that
/// fails too, the step is too long, unless it is short already: then it is solved afresh. Where the Jacobian is
/// ill-conditioned, as beside a pose where branches meet, no factor is kept and each step is solved afresh.
template <class Place>
bool followPath(Mechanism& mechanism, PathSteps& steps, bool tangentKnown, OffTangent offTangentPath, Place place) {
  double longestStep = steps.longest;
  KinematicData& work = *mechanism.kdata;
  const std::size_t count = work.pathPositions.size();
  saveJointPositions(mechanism, work.pathStart);
  if (tangentKnown) std::copy(work.pathRate.begin(), work.pathRate.end(), work.pathStartRate.begin());
  bool kept = false;           // a factor of the Jacobian
  bool fresh = false;          // made where the step starts
  bool onKeptFactor = false;   // the last step closed on it
  bool factorAtGuess = false;  // to be made where the next step's solve starts
  const auto closeFrom = [&](Buffer<Matrix3>* rotations, bool shortStep, bool atGuess = false) {
    onKeptFactor = kept;
    if (!kept) return solveFrom(mechanism, work.pathGuess, rotations);
    if (solveOnKeptFactorFrom(mechanism, work.pathGuess, rotations, atGuess)) return true;
    if (fresh) return shortStep && solveFrom(mechanism, work.pathGuess, rotations);
    // Renewed where the iteration got, the factor goes on from there.
    bool renewed = false;
    try {
      renewed = keepJacobianFactor(mechanism) && solveOnKeptFactor(mechanism, kStepCloseness);
    } catch (const EngineError&) {
      clearErrorMsg();
    }
    kept = work.keptFactorRows > 0;
    fresh = true;
    if (renewed) return true;
    onKeptFactor = false;
    return (!kept || shortStep) && solveFrom(mechanism, work.pathGuess, rotations);
  };
  // A first step has no tangent to start on: it is taken where a solve from halfway along it lands where the straight
  // way there would put the bodies.
  const auto straightHalfway = [&](double from, double to, double turn) {
    Buffer<double>& end = work.probePositions;
    Buffer<double>& halfway = work.pathRate;
    saveJointPositions(mechanism, end);
    for (std::size_t i = 0; i < count; ++i) halfway[i] = (work.pathPositions[i] + end[i]) / 2;
    restoreJointPositions(mechanism, halfway);
    saveRotations(mechanism, work.guessRotations);
    std::fill(halfway.begin(), halfway.end(), 0.0);
    place(from, (from + to) / 2);
    const bool straight =
        closeFrom(nullptr, true) && largestTurn(mechanism, work.guessRotations) <= kOffTangent * turn + kTangentFloor;
    place(from, to);
    restoreJointPositions(mechanism, end);
    return straight;
  };
  bool offTangent = false;
  const double firstLongestStep = longestStep;
  const int attempts = kRestarts + (offTangentPath == OffTangent::TakenLast ? 1 : 0);
  // A tangent given from outside that no step lands on however short, as beside a dead point where the rate turns
  // sharply, is dropped, and the path starts as it does without one.
  bool startsOnTangent = tangentKnown;
  double reached = 0;
  // Where a path followed again goes in short steps: about the steps that led to where the last try stopped. Elsewhere
  // they grow as on the first try.
  double carefulFrom = 1;
  double carefulTo = 0;
  for (int attempt = 0; attempt <= attempts; ++attempt, longestStep /= 4) {
    if (attempt > 0) restoreJointPositions(mechanism, work.pathStart);
    // Where the held coordinate itself turns back, as a slide does at the end of its stroke, the bodies move as the
    // root of the way left and no step lands near its tangent: the last try takes the steps as they land.
    const bool checksTangent = attempt <= kRestarts;
    if (!checksTangent) longestStep = firstLongestStep;
    // A first step off its tangent, or one of many, would take many iterations afresh; a single step on it, none.
    kept = (!tangentKnown || longestStep < 1) && keepJacobianFactor(mechanism);
    factorAtGuess = false;
    fresh = true;
    saveJointPositions(mechanism, work.pathPositions);
    saveRotations(mechanism, work.pathRotations);
    if (startsOnTangent) {
      std::copy(work.pathStartRate.begin(), work.pathStartRate.end(), work.pathRate.begin());
    } else {
      std::fill(work.pathRate.begin(), work.pathRate.end(), 0.0);
    }
    bool onTangentSoFar = startsOnTangent;
    int stepsOnTangent = 0;
    double lastLength = 0;
    double lastStart = 0;  // of the step before the last
    reached = 0;
    double step = attempt == 0 && startsOnTangent ? std::min(1.0, std::max(longestStep, steps.first)) : longestStep;
    const double shortestStep = std::ldexp(longestStep, -kHalvings);
    const int rounds = kMaxRounds + static_cast<int>(4 / longestStep);
    for (int round = 0; round < rounds && step >= shortestStep; ++round) {
      const bool careful = !checksTangent || (attempt > 0 && reached < carefulTo && reached + step > carefulFrom);
      if (careful) step = std::min(step, longestStep);
      // A step that would leave a sliver of rounding goes to the end, so that no rate is made of a sliver.
      const double target = step >= (1 - reached) * (1 - kSliver) ? 1.0 : reached + step;
      place(reached, target);
      const bool atGuess = std::exchange(factorAtGuess, false);
      if (atGuess) {
        placeJointPositions(mechanism, work.pathGuess);
        kept = keepJacobianFactor(mechanism);
        fresh = false;
      }
      const bool converged = closeFrom(&work.guessRotations, step < longestStep / 4, atGuess);
      const double turn = largestTurn(mechanism, work.pathRotations);
      const double offGuess = onTangentSoFar ? largestTurn(mechanism, work.guessRotations) : 0;
      // A step on a known tangent may turn the bodies further than the longest turn, and is then held to its guess as
      // a step of the longest turn is: a branch that it lands on instead leaves the guess as far as it would there.
      const bool mayTurnFar = !careful && onTangentSoFar;
      const bool closed = converged && (mayTurnFar || turn <= kLargestTurn);
      const double allowance = kOffTangent * std::min(turn, kLargestTurn) + kTangentFloor;
      const bool onTangent =
          !checksTangent || (onTangentSoFar ? offGuess <= allowance : closed && straightHalfway(reached, target, turn));
      offTangent = closed && !onTangent;
      if (!(closed && onTangent)) {
        step = (target - reached) / 2;
        continue;
      }
      // The next step turns the bodies nearly the longest turn, or, on the tangent, lands within half the allowance
      // of its guess.
      const double length = target - reached;
      double growth = turn > 0 ? kLargestTurn / (1.25 * turn) : 2.0;
      if (offGuess > 0) {
        growth = std::max(growth, std::sqrt(kOffTangent * kLargestTurn / (2 * offGuess)));
      }
      steps.next = std::min(2.0, growth) * length;
      step = target == 1 ? 0 : steps.next;
      // A step's secant is the path's rate halfway along it, and two in a row give the rate's change: the next guess
      // goes on from the rate at the step's end, bending as the path did. Beside a dead point of an over-constrained
      // loop the rate turns sharply as its independent rows change, and a bend guessed from two secants overshoots:
      // there the guess goes on along the secant.
      saveJointPositions(mechanism, work.pathGuess);
      const bool bends = stepsOnTangent > 0 && !work.haveRedundantRows;
      for (std::size_t i = 0; i < count; ++i) {
        const double secant = (work.pathGuess[i] - work.pathPositions[i]) / length;
        const double change = bends ? (secant - work.pathSecant[i]) / ((length + lastLength) / 2) : 0.0;
        work.pathSecant[i] = secant;
        work.pathRate[i] = secant + change * (length + step) / 2;
      }
      lastStart = reached - lastLength;
      lastLength = length;
      ++stepsOnTangent;
      std::swap(work.pathPositions, work.pathGuess);
      saveRotations(mechanism, work.pathRotations);
      onTangentSoFar = true;
      if (target == 1) {
        // The kept factor closes the loops only nearly, which beside a pose where branches meet moves the bodies far:
        // the path's end is closed as the solver closes it.
        const bool standsIn = steps.judgedBy != nullptr &&
                              largestTurn(mechanism, *steps.judgedBy) <= mechanism.data->angularAssemblyTolerance;
        if (onKeptFactor && !standsIn && !solveFrom(mechanism, work.pathPositions)) {
          restoreJointPositions(mechanism, work.pathPositions);
        }
        return true;
      }
      // Rows chosen anew leave a kept factor of the old ones behind. A factor left far behind closes a step only in
      // many iterations, each a sweep of the machine: where they outnumber its rows, a factor made afresh costs less.
      if (work.pathChoosesRows && renewCollapsedRows(mechanism)) kept = false;
      // Made at the next step's guess, where its solve starts, the factor lies nearer the configuration it closes.
      factorAtGuess = onKeptFactor && work.keptFactorIterations > work.keptFactorRows;
      if (factorAtGuess) kept = false;
      fresh = !kept;
      if (!kept && !factorAtGuess) kept = keepJacobianFactor(mechanism);
      reached = target;
    }
    if (!offTangent) break;
    if (reached == 0) startsOnTangent = false;
    carefulFrom = std::min(carefulFrom, lastStart);
    carefulTo = std::max(carefulTo, reached + lastLength);
  }
  restoreJointPositions(mechanism, work.pathPositions);
  return false;
}

/// Where turning the held coordinates from the drawn configuration to their initial values ends.
enum class Reach { NotDrawnClosed, Reached, Unreachable };

/// Closes the loops in the drawn configuration, and turns the held coordinates from there to their initial values,
/// each step starting on the secant of the last. Leaves the joints where it got.
Reach followSchedule(Mechanism& mechanism, const HeldCoordinates& held, Schedule schedule) {
  KinematicData& work = *mechanism.kdata;
  std::copy(work.startPositions.begin(), work.startPositions.end(), work.pathGuess.begin());
  held.set(0, schedule, work.pathGuess);
  if (work.pathChoosesRows) {
    // The rows are chosen on closed loops: where the drawing is not quite closed, on those that the rows in use close.
    const bool drawnCloses = solveFrom(mechanism, work.pathGuess);
    if (drawnCloses) saveJointPositions(mechanism, work.pathPositions);
    if (!chooseRowsAt(mechanism, drawnCloses ? work.pathPositions : work.pathGuess)) return Reach::NotDrawnClosed;
  }
  if (!solveFrom(mechanism, work.pathGuess, &work.pathRotations) ||
      largestTurn(mechanism, work.pathRotations) > kLargestTurn) {
    return Reach::NotDrawnClosed;
  }
  const double angle = held.largestAngle(schedule);
  PathSteps steps{.longest = angle > kLargestTurn ? kLargestTurn / angle : 1};
  const bool reached = followPath(mechanism, steps, false, OffTangent::TakenLast, [&](double from, double to) {
    for (std::size_t i = 0; i < work.pathGuess.size(); ++i) {
      work.pathGuess[i] = work.pathPositions[i] + (to - from) * work.pathRate[i];
    }
    held.set(to, schedule, work.pathGuess);
  });
  return reached ? Reach::Reached : Reach::Unreachable;
}

/// Turns them all at once, and where that takes the linkage apart, one after the other in either order.
Reach followSchedules(Mechanism& mechanism, const HeldCoordinates& held) {
  Reach reach = followSchedule(mechanism, held, Schedule::Together);
  if (reach != Reach::Unreachable || held.moved() == 1) return reach;
  for (const Schedule schedule : {Schedule::InOrder, Schedule::InReverse}) {
    reach = followSchedule(mechanism, held, schedule);
    if (reach != Reach::Unreachable) return reach;
  }
  return reach;
}

/// Turns the held coordinates to their values; where no path gets there, to those values less whole turns, which put
/// the bodies where the values would: a rocker held a turn and a little from its drawn pose stands where a little
/// would turn it, though no path of the linkage turns it a whole turn.
Reach followDrawnBranch(Mechanism& mechanism, HeldCoordinates& held) {
  Reach reach = followSchedules(mechanism, held);
  if (reach != Reach::Unreachable || !held.wrapTurns()) {
    held.unwrapTurns();
    return reach;
  }
  reach = followSchedules(mechanism, held);
  held.unwrapTurns();
  if (reach != Reach::Reached) return reach;
  KinematicData& work = *mechanism.kdata;
  saveJointPositions(mechanism, work.pathGuess);
  held.set(1, Schedule::Together, work.pathGuess);
  return solveFrom(mechanism, work.pathGuess) ? Reach::Reached : Reach::Unreachable;
}

/// Follows the drawn branch on the rows in use, and where that fails, once more on rows chosen as the path goes, which
/// `rowsChosen` then says. The rows in use were chosen where the first attempt started, off the closed loops: in an
/// over-constrained loop there may be more of them than the closed loop has rank, and those that it needs turn as it
/// moves, so that a held cut joint of a Bennett linkage, or of parallel cranks, is otherwise not reached.
Reach followDrawnBranch(Mechanism& mechanism, HeldCoordinates& held, bool& rowsChosen) {
  const Reach reach = followDrawnBranch(mechanism, held);
  rowsChosen = reach != Reach::Reached;
  if (!rowsChosen) return reach;
  KinematicData& work = *mechanism.kdata;
  work.pathChoosesRows = true;
  const Reach again = followDrawnBranch(mechanism, held);
  work.pathChoosesRows = false;
  return again == Reach::NotDrawnClosed ? reach : again;
}

/// Calls visit(angular, slot) for each coordinate that a motion driver holds: a tree joint's in `positions`, a cut
/// joint's or a driver constraint's where it is held.
template <class Visit>
int forEachDriven(Mechanism& mechanism, Buffer<double>& positions, Visit visit) {
  int count = 0;
  const auto visitPrimitives = [&](const PrimitiveElement& element, double* slots) {
    for (const Primitive& primitive : element.primitives.list) {
      if (primitive.isDriven() && (primitive.kind == PRIMITIVE_REVOLUTE || primitive.kind == PRIMITIVE_PRISMATIC)) {
        visit(count++, primitive.kind == PRIMITIVE_REVOLUTE, slots[primitive.position]);
      }
    }
  };
  int offset = 0;
  for (const Joint& joint : movingJoints(mechanism)) {
    if (joint.methods->haveMotionDrivers(joint)) visitPrimitives(PrimitiveElement(joint), positions.data() + offset);
    offset += joint.info->positionCount;
  }
  for (Constraint& constraint : constraints(mechanism)) {
    if (isDriver(constraint)) {
      visit(count++, constraint.type == CONSTRAINT_ANGLE_DRIVER, dataOf<DriverData>(constraint).drivePosition);
    } else if (hasPrimitives(constraint) && constraint.methods->haveMotionDrivers(constraint)) {
      const PrimitiveElement element(constraint);
      visitPrimitives(element, element.positions.data());
    }
  }
  return count;
}

/// How far the driven coordinates move now for each unit that they moved on the way to the last output: along the
/// angles where they moved one, else along the slides.
double drivenStepRatio(Mechanism& mechanism, Buffer<double>& positions) {
  const KinematicData& work = *mechanism.kdata;
  double along[2] = {0, 0};
  double before[2] = {0, 0};
  forEachDriven(mechanism, positions, [&](int k, bool angular, double& /*slot*/) {
    const double step = work.drivenTargets[k] - work.drivenValues[k];
    along[angular ? 1 : 0] += step * work.drivenSteps[k];
    before[angular ? 1 : 0] += work.drivenSteps[k] * work.drivenSteps[k];
  });
  const int kind = before[1] > 0 ? 1 : 0;
  return before[kind] > 0 ? along[kind] / before[kind] : 0;
}

/// The largest angle through which a motion driver turns its coordinate from the last output to its target.
double largestDrivenAngle(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  double largest = 0;
  forEachDriven(mechanism, work.pathGuess, [&](int k, bool angular, double& /*slot*/) {
    if (angular) largest = std::max(largest, std::abs(work.drivenTargets[k] - work.drivenValues[k]));
  });
  return largest;
}

/// Writes into `pathGuess` where a solve for the parameter `to` of the way from the last output starts, given the
/// configuration reached at `from` in `pathPositions` and the rate in `pathRate`, and holds the driven coordinates
/// there.
void placeDriven(Mechanism& mechanism, double from, double to) {
  KinematicData& work = *mechanism.kdata;
  Buffer<double>& guess = work.pathGuess;
  for (std::size_t i = 0; i < guess.size(); ++i) guess[i] = work.pathPositions[i] + (to - from) * work.pathRate[i];
  forEachDriven(mechanism, guess, [&](int k, bool /*angular*/, double& slot) {
    const double start = work.drivenValues[k];
    slot = to == 1 ? work.drivenTargets[k] : start + to * (work.drivenTargets[k] - start);
  });
}

/// Whether the row is tried in a single step on the tangent on which the last one ended: one through which the drivers
/// turn no further than a step of the way, or one like the last that was taken in one. If so, the step's guess is in
/// `pathGuess`.
///
/// Where the whole row lands on the tangent, there is no choice of branch on the way: a screw or a geared wheel turns
/// as the tangent says however far, and a row short beside the curvature of the way lands near its guess. The row's
/// secant then guesses the next row, but is no tangent to start a way of shorter steps on.
bool guessSingleStep(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  if (!work.haveDrivenRate || work.pathChoosesRows) return false;
  const double ratio = drivenStepRatio(mechanism, work.pathGuess);
  if (ratio == 0 || !(largestDrivenAngle(mechanism) <= kLargestTurn || work.drivenRateIsSecant)) return false;
  for (std::size_t i = 0; i < work.pathRate.size(); ++i) work.pathRate[i] = ratio * work.drivenRowRate[i];
  std::copy(work.drivenRowPositions.begin(), work.drivenRowPositions.end(), work.pathPositions.begin());
  placeDriven(mechanism, 0, 1);
  return true;
}

/// Whether the loops, closed from the single step's guess, landed as near it as such a step must. If so, the row's
/// secant is taken as the rate along it.
bool landedOnTangent(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const double turn = largestTurn(mechanism, work.drivenRowRotations);
  if (largestTurn(mechanism, work.guessRotations) > kOffTangent * std::min(turn, kLargestTurn) + kTangentFloor) {
    return false;
  }
  saveJointPositions(mechanism, work.pathPositions);
  for (std::size_t i = 0; i < work.pathRate.size(); ++i) {
    work.pathRate[i] = work.pathPositions[i] - work.drivenRowPositions[i];
  }
  work.drivenRateIsSecant = true;
  return true;
}

/// Turns the driven coordinates from the last output's configuration to their targets in steps, and returns whether
/// that reaches them. The way starts on the tangent on which the last one ended, where that is known. An end that
/// stands where the first attempt does, given the rotations of its closed configuration, is that configuration.
bool followDrivenPath(Mechanism& mechanism, const Buffer<Matrix3>* firstAttempt) {
  KinematicData& work = *mechanism.kdata;
  const double ratio = work.haveDrivenRate && !work.drivenRateIsSecant ? drivenStepRatio(mechanism, work.pathGuess) : 0;
  for (std::size_t i = 0; i < work.pathRate.size(); ++i) work.pathRate[i] = ratio * work.drivenRowRate[i];
  if (work.pathChoosesRows && !chooseRowsAt(mechanism, work.drivenRowPositions)) return false;
  restoreJointPositions(mechanism, work.drivenRowPositions);
  // On the tangent, the first step goes as far as the last step before it was to go.
  const double largestAngle = largestDrivenAngle(mechanism);
  PathSteps steps{.longest = largestAngle > kLargestTurn ? kLargestTurn / largestAngle : 1,
                  .first = largestAngle > 0 ? work.drivenStepAngle / largestAngle : 0,
                  .judgedBy = firstAttempt};
  work.drivenRateIsSecant = false;
  const bool reached = followPath(mechanism, steps, ratio != 0, OffTangent::Fails,
                                  [&](double from, double to) { placeDriven(mechanism, from, to); });
  if (reached) work.drivenStepAngle = steps.next * largestAngle;
  return reached;
}

/// Whether two configurations are the same to the rounding with which a joint's quaternion is scaled back to unit
/// length: each coordinate of a joint agrees to a few roundings of the joint's largest one.
bool sameConfiguration(const Mechanism& mechanism, const Buffer<double>& one, const Buffer<double>& other) {
  std::size_t offset = 0;
  for (const Joint& joint : movingJoints(mechanism)) {
    const auto count = static_cast<std::size_t>(joint.info->positionCount);
    double largest = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
      largest = std::max({largest, std::abs(one[i]), std::abs(other[i])});
    }
    for (std::size_t i = offset; i < offset + count; ++i) {
      if (std::abs(one[i] - other[i]) > kRescaling * largest) return false;
    }
    offset += count;
  }
  return true;
}

/// Whether every constraint holds within the assembly tolerances. It leaves the error record as it stands.
bool constraintsHold(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    if (constraint.methods->testEquations(constraint)) return false;
  }
  return true;
}

}  // namespace

void keepDrawnBranch(Mechanism& mechanism) {
  if (mechanism.nconstraints == 0) return;
  KinematicData& work = *mechanism.kdata;
  HeldCoordinates held(mechanism, work.startPositions);
  const char* moved = held.firstMoved();
  if (moved == nullptr) return;
  Buffer<double>& first = work.firstAttemptPositions;
  saveJointPositions(mechanism, first);
  saveRotations(mechanism, work.firstAttemptRotations);
  const FirstAttemptRows rows(mechanism);
  bool rowsChosen = false;
  const auto keepFirstAttempt = [&] {
    held.set(1, Schedule::Together, first);
    restoreJointPositions(mechanism, first);
    if (rowsChosen) rows.restore();
  };

  switch (followDrawnBranch(mechanism, held, rowsChosen)) {
    case Reach::NotDrawnClosed: return keepFirstAttempt();
    case Reach::Unreachable: keepFirstAttempt(); throw unreachable(moved);
    case Reach::Reached: break;
  }
  if (largestTurn(mechanism, work.firstAttemptRotations) <= mechanism.data->angularAssemblyTolerance) {
    return keepFirstAttempt();
  }

  // Elsewhere, the first attempt is on the drawn branch still if the loops stay closed on the way from here to it. The
  // way is guessed on the straight line between the two, and a step lands near its guess only where that line runs
  // along closed configurations: two poses that no such way joins are apart, however near they stand.
  Buffer<double>& branch = work.branchPositions;
  saveJointPositions(mechanism, branch);
  PathSteps steps{.longest = kJoiningStep};
  const bool joined = followPath(mechanism, steps, true, OffTangent::Fails, [&](double /*from*/, double to) {
    for (std::size_t i = 0; i < branch.size(); ++i) work.pathGuess[i] = branch[i] + to * (first[i] - branch[i]);
  });
  if (joined) return keepFirstAttempt();
  restoreJointPositions(mechanism, branch);
  mechanism.methods->assemblyCheckMethod(mechanism);
}

DrawnBranch assembleOnDrawnBranch(Mechanism& mechanism) {
  if (mechanism.nconstraints == 0) return DrawnBranch::Open;
  HeldCoordinates held(mechanism, mechanism.kdata->startPositions);
  if (held.firstMoved() == nullptr) return DrawnBranch::Open;
  const EngineErrorRecord failure = *getErrorMsg();
  bool rowsChosen = false;
  const Reach reach = followDrawnBranch(mechanism, held, rowsChosen);
  if (reach == Reach::Reached && constraintsHold(mechanism)) return DrawnBranch::Closed;
  *getErrorMsg() = failure;
  return reach == Reach::Unreachable ? DrawnBranch::Unreachable : DrawnBranch::Open;
}

EngineError unreachableStart(Mechanism& mechanism) {
  return unreachable(HeldCoordinates(mechanism, mechanism.kdata->startPositions).firstMoved());
}

void followDrivenMotion(Mechanism& mechanism, const std::function<bool()>& firstAttempt) {
  KinematicData& work = *mechanism.kdata;
  Buffer<double>& start = work.startPositions;
  saveJointPositions(mechanism, start);
  forEachDriven(mechanism, start, [&](int k, bool /*angular*/, double& slot) { work.drivenTargets[k] = slot; });
  // A way that failed leaves the cut joints and drivers holding where it got: the row holds them at its own values.
  const auto holdTargets = [&] {
    forEachDriven(mechanism, work.pathGuess,
                  [&](int k, bool /*angular*/, double& slot) { slot = work.drivenTargets[k]; });
  };

  // The way from the last output is known where the state goes on from its configuration.
  Buffer<double>& guess = work.pathGuess;
  std::copy(work.drivenRowPositions.begin(), work.drivenRowPositions.end(), guess.begin());
  holdTargets();
  const bool goesOn = work.haveDrivenRow && sameConfiguration(mechanism, guess, start);

  // A row tried in a single step starts the first attempt from that step's guess, and is that step where it lands near
  // the guess. A guess without valid coordinates leaves the attempt where the state put the joints.
  bool singleStep = goesOn && guessSingleStep(mechanism);
  if (singleStep) {
    try {
      restoreJointPositions(mechanism, guess);
      saveRotations(mechanism, work.guessRotations);
    } catch (const EngineError&) {
      clearErrorMsg();
      restoreJointPositions(mechanism, start);
      singleStep = false;
    }
  }

  std::exception_ptr failure;
  EngineErrorRecord failureRecord{};
  bool attempted = false;
  bool firstClosed = false;
  const auto attempt = [&] {
    attempted = true;
    try {
      firstClosed = firstAttempt();
      failure = nullptr;
    } catch (const EngineError&) {
      if (!goesOn) throw;
      failure = std::current_exception();
      failureRecord = *getErrorMsg();
    }
  };
  const auto follow = [&](const Buffer<Matrix3>* judgedBy) {
    try {
      return followDrivenPath(mechanism, judgedBy);
    } catch (const EngineError&) {
      clearErrorMsg();  // a configuration on the way had no valid coordinates
      return false;
    }
  };

  // A row that goes on from the last output in more than a step follows its way first, and is closed where the way
  // ends: the state's own attempt is made only where the way does not get there.
  bool reached = false;
  if (goesOn && !singleStep) {
    reached = follow(nullptr) && constraintsHold(mechanism);
    if (!reached) {
      holdTargets();
      restoreJointPositions(mechanism, start);
    }
  }
  if (!reached) attempt();
  // A guess far off, as a long row's secant can be, may leave the loops open where the state's start does not.
  if (failure && singleStep) {
    clearErrorMsg();
    restoreJointPositions(mechanism, start);
    singleStep = false;
    attempt();
  }
  // The rate at the row's end, for the way to the next.
  const auto keepRate = [&] {
    std::copy(work.pathRate.begin(), work.pathRate.end(), work.drivenRowRate.begin());
    forEachDriven(mechanism, guess, [&](int k, bool /*angular*/, double& /*slot*/) {
      work.drivenSteps[k] = work.drivenTargets[k] - work.drivenValues[k];
    });
  };
  Buffer<double>& first = work.firstAttemptPositions;
  if (singleStep && firstClosed && landedOnTangent(mechanism)) {
    keepRate();
  } else if (goesOn) {
    if (attempted) {
      saveJointPositions(mechanism, first);
      saveRotations(mechanism, work.firstAttemptRotations);
    }
    // A single step that landed off its tangent is followed as any other row.
    if (!reached && singleStep) reached = follow(firstClosed && !failure ? &work.firstAttemptRotations : nullptr);
    if (!reached && failure && work.haveRedundantRows) {
      // In an over-constrained loop the rows that the way needs turn as it moves, as they do on the way from the drawn
      // configuration: where the first attempt failed too, it is followed once more on rows chosen as it goes.
      const FirstAttemptRows rows(mechanism);
      work.pathChoosesRows = true;
      reached = follow(nullptr);
      work.pathChoosesRows = false;
      if (!reached) rows.restore();
    }
    holdTargets();
    work.haveDrivenRate = reached;
    if (reached) keepRate();
    // Where the first attempt stands where the way ends, it is kept as it is.
    if (!reached || (attempted && !failure &&
                     largestTurn(mechanism, work.firstAttemptRotations) <= mechanism.data->angularAssemblyTolerance)) {
      restoreJointPositions(mechanism, first);
      if (failure) {
        *getErrorMsg() = failureRecord;
        std::rethrow_exception(failure);
      }
    } else {
      clearErrorMsg();
    }
  }
  recordDrivenPositions(mechanism);
  std::copy(work.drivenTargets.begin(), work.drivenTargets.end(), work.drivenValues.begin());
  work.haveDrivenRow = true;
  if (!goesOn) work.haveDrivenRate = false;
}

void recordDrivenPositions(Mechanism& mechanism) {
  saveJointPositions(mechanism, mechanism.kdata->drivenRowPositions);
  saveRotations(mechanism, mechanism.kdata->drivenRowRotations);
}

void recordDrivenRow(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  recordDrivenPositions(mechanism);
  forEachDriven(mechanism, work.drivenRowPositions,
                [&](int k, bool /*angular*/, double& slot) { work.drivenValues[k] = slot; });
  work.haveDrivenRow = true;
  work.haveDrivenRate = false;
}

}  // namespace dynacore
