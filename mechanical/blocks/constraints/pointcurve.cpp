#include <algorithm>
#include <cmath>

#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/blocks/states/pointcurvestatemgr.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/units.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

enum StaticIndex { kEndConditions = 2, kCanExtrapolate, kXbreaks, kYbreaks, kZbreaks, kUnits };

constexpr int kNumCoordinates = 3;
constexpr int kNumPowers = 4;

/// By coordinate, and then from the cubic to the constant term.
constexpr double* qvSpline::* kCoefficientArrays[kNumCoordinates][kNumPowers] = {
    {&qvSpline::Xa, &qvSpline::Xb, &qvSpline::Xc, &qvSpline::Xd},
    {&qvSpline::Ya, &qvSpline::Yb, &qvSpline::Yc, &qvSpline::Yd},
    {&qvSpline::Za, &qvSpline::Zb, &qvSpline::Zc, &qvSpline::Zd},
};

/// The zero crossings at the ends of the curve. They switch no modes.
class PointCurveEventData : public MechObjEventData {
 public:
  explicit PointCurveEventData(const PointCurveConstraintEngine& engine) : fEngine(engine) {}

  int getNumZcFunctions() const override { return fEngine.canExtrapolate ? 4 : 2; }
  int getNumModes() const override { return 0; }
  bool haveEvents() const override { return false; }

 private:
  const PointCurveConstraintEngine& fEngine;
};

/// The dialog's break points in metres, one in each column. A single z serves them all.
NyPtr readBreakPoints(const CompoundStaticData& settings) {
  const std::vector<double>& x = settings.getDoubleArray(kXbreaks);
  const std::vector<double>& y = settings.getDoubleArray(kYbreaks);
  const std::vector<double>& z = settings.getDoubleArray(kZbreaks);

  if (x.empty()) {
    throw ErrExcept(MC_InvalidPointCurveXBreaks);
  }
  std::optional<ErrExcept> errors;
  if (y.size() != x.size()) {
    accumulateError(errors, ErrExcept(MC_InvalidPointCurveYBreaks));
  }
  if (z.size() != x.size() && z.size() != 1) {
    accumulateError(errors, ErrExcept(MC_InvalidPointCurveZBreaks));
  }
  if (errors) {
    throw *errors;
  }

  std::vector<double> points;
  for (std::size_t k = 0; k < x.size(); ++k) {
    points.insert(points.end(), {x[k], y[k], z.size() == 1 ? z.front() : z[k]});
  }
  UnitTable::scaleArray(Quantity::Length, settings.getString(kUnits), points);
  return nyCreateDoubleMatrix(kNumCoordinates, x.size(), points.data());
}

NyPtr constructSpline(const nyArray* points, const std::string& endConditions) {
  try {
    return evalHostFunction("mech_constructSpline", {points, nyCreateString(endConditions).get()});
  } catch (const QVNumerionError& error) {
    throw ErrExcept(MC_SplineConstruction, error.errorText());
  }
}

/// The piecewise cubic in the spline builder's answer.
struct Cubic {
  int pieces;
  std::span<const double> breaks;
  /// Column-major, with a column for each power and row 3k + d for coordinate d of piece k.
  std::span<const double> coefficients;

  double coefficient(int piece, int coordinate, int power) const {
    return coefficients[kNumCoordinates * (power * pieces + piece) + coordinate];
  }
};

Cubic checkSpline(const nyArray* answer, int numPoints, bool periodic) {
  qvAssert(nyIsStruct(answer), "nyIsStruct(outputs[0])");
  const std::span<const double> dim = nyGetDoubles(nyGetField(answer, 0, "dim"));
  qvAssert(!dim.empty() && std::trunc(dim.front()) == kNumCoordinates,
           "(nyTmp != NULL) && (dim == ((int) nyGetScalar(nyTmp)))");

  // A periodic curve has one more piece when its last point is not its first.
  const std::span<const double> count = nyGetDoubles(nyGetField(answer, 0, "pieces"));
  qvAssert(!count.empty(), "nyTmp != NULL");
  // Truncated as a double, which no answer can overflow.
  const double truncated = std::trunc(count.front());
  qvAssert(truncated == numPoints - 1 || (periodic && truncated == numPoints),
           periodic ? "(pieces == nbreaks) || (pieces == (nbreaks-1))" : "pieces == (nbreaks-1)");
  const auto pieces = static_cast<std::size_t>(truncated);

  const std::span<const double> breaks = nyGetDoubles(nyGetField(answer, 0, "breaks"));
  qvAssert(breaks.size() == pieces + 1, "(nyTmp != NULL) && (nyGetN(nyTmp) == (pieces+1))");
  qvAssert(breaks.front() == 0.0, "*(nyGetPr(nyTmp)) == 0.0");
  qvAssert(breaks.back() == 1.0, "*(nyGetPr(nyTmp)+pieces) == 1.0");

  const nyArray* coefs = nyGetField(answer, 0, "coefs");
  qvAssert(nyIsFullDouble(coefs) && nyGetN(coefs) == kNumPowers, "(nyTmp != NULL) && (nyGetN(nyTmp) == 4)");
  qvAssert(nyGetM(coefs) == kNumCoordinates * pieces, "nyGetM(nyTmp) == (dim*pieces)");
  return {static_cast<int>(pieces), breaks, nyGetDoubles(coefs)};
}

/// Holds the base's point on a spline that is fixed in the follower's frame.
class CPointCurve : public CConstraint {
 public:
  CPointCurve(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_POINT_CURVE, &fEngine) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    CConstraint::compile(manipulator);
    const CompoundStaticData& settings = getStaticData();
    const std::string& endConditions = settings.getString(kEndConditions);
    const bool periodic = endConditions == "periodic";
    fEngine.periodic = periodic;
    fEngine.canExtrapolate = !periodic && settings.getBoolean(kCanExtrapolate);

    const NyPtr points = readBreakPoints(settings);
    const NyPtr answer = constructSpline(points.get(), endConditions);
    storeSpline(manipulator, checkSpline(answer.get(), static_cast<int>(nyGetN(points.get())), periodic));
    fCurve.dim = std::ranges::all_of(settings.getDoubleArray(kZbreaks), [](double z) { return z == 0.0; }) ? 2 : 3;
  }

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    bindSpline(manipulator);
    // A copy, because the planar engine projects the curve's axes in another way than a sensor's on the same frame.
    fEngine.T = manipulator.handleOf(manipulator.copy(getFollowerFrame().actOrientation()));
    fEngine.sensor = buildSensorData(manipulator);
  }

  int getNumStates() const override { return 1; }

  StateMgrList createStateMgrs() const override {
    StateMgrList managers;
    managers.push_back(std::make_unique<PointCurveStateMgr>(getName()));
    return managers;
  }

  const MechObjEventData* getEventData() const override { return &fEventData; }

 private:
  /// Keeps the curve's values in work items of the run-time data program.
  void storeSpline(RuntimeDataManipulator& manipulator, const Cubic& cubic) {
    fCurve.pieces = cubic.pieces;
    fCurve.nbreaks = cubic.pieces + 1;
    fBreaks = manipulator.newWorkData(fCurve.nbreaks, cubic.breaks.data());

    std::vector<double> values(cubic.pieces);
    for (int coordinate = 0; coordinate < kNumCoordinates; ++coordinate) {
      for (int power = 0; power < kNumPowers; ++power) {
        for (int piece = 0; piece < cubic.pieces; ++piece) {
          values[piece] = cubic.coefficient(piece, coordinate, power);
        }
        fCoefficients[coordinate][power] = manipulator.newWorkData(cubic.pieces, values.data());
      }
    }
  }

  /// Gives the curve's arrays their places in the packed run-time vector: the breaks, then Xa to Zd.
  void bindSpline(RuntimeDataManipulator& manipulator) {
    manipulator.bindOutput(fBreaks, &fCurve.breaks);
    for (int coordinate = 0; coordinate < kNumCoordinates; ++coordinate) {
      for (int power = 0; power < kNumPowers; ++power) {
        manipulator.bindOutput(fCoefficients[coordinate][power], &(fCurve.*kCoefficientArrays[coordinate][power]));
      }
    }
  }

  RuntimeData* fBreaks = nullptr;
  /// By coordinate and power, as `kCoefficientArrays`.
  RuntimeData* fCoefficients[kNumCoordinates][kNumPowers] = {};
  qvSpline fCurve{};
  PointCurveConstraintEngine fEngine{.scale = 1.0, .curve = &fCurve};
  PointCurveEventData fEventData{fEngine};
};

class CPointCurveFactory : public FactoryOf<CPointCurve> {
 public:
  CPointCurveFactory() {
    addStaticParameter("EndConditions", kEndConditions, StringParameter::instance());
    addStaticParameter("CanExtrapolate", kCanExtrapolate, OnOffBooleanParameter::instance());
    addStaticParameter("Xbreaks", kXbreaks, DoubleArrayParameter::instance());
    addStaticParameter("Ybreaks", kYbreaks, DoubleArrayParameter::instance());
    addStaticParameter("Zbreaks", kZbreaks, DoubleArrayParameter::instance());
    addStaticParameter("Units", kUnits, StringParameter::instance());
  }
};

const bool kRegistered = registerBlockClass<CPointCurveFactory>("PointCurve");

}  // namespace
}  // namespace mech
