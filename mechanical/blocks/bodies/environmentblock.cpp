/*
 * Turns the environment block's dialog values into a MachineEnvironment. One table, settings(),
 * drives the three uses of the parameters: the factory declares them, compile() reads them, and
 * the built-in kernel writes saved settings back into dialog form. For a model without such a
 * block, the saved values thus pass through the same compile() and the same gravity check as drawn
 * ones. After compile(), releaseEnvironment() hands the result to the caller.
 */
#include "mechanical/blocks/bodies/environmentblock.h"

#include <algorithm>
#include <cmath>

#include "mechanical/blocks/builtinkernel.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/environment/machineenvironment.h"

namespace mech {
namespace {

/// One dialog parameter, with the way between its static data and its member of MachineEnvironment.
struct Setting {
  // Also handed to read(), which quotes it when it rejects a choice.
  const char* name;
  const StaticParameter* kind;
  void (*read)(const char* name, const CompoundStaticData& dialog, int index, MachineEnvironment& environment);
  std::unique_ptr<StaticData> (*write)(const MachineEnvironment& environment);
};

/// A setting whose member holds the dialog's value as it is.
template <auto Member, class Kind, class Data, auto Get>
Setting plain(const char* name) {
  // The lambdas capture nothing, since the member and the getter are template arguments. That is
  // what lets them convert to the plain function pointers in Setting.
  return {name, Kind::instance(),
          [](const char*, const CompoundStaticData& dialog, int index, MachineEnvironment& environment) {
            environment.*Member = (dialog.*Get)(index);
          },
          [](const MachineEnvironment& environment) -> std::unique_ptr<StaticData> {
            return std::make_unique<Data>(environment.*Member);
          }};
}

// These are pointers to instances of plain(), so a table row calls one with the parameter's name.
// The kind, the data class and the getter are fixed together here and must agree, because the same
// slot is declared, written and read through them.
template <auto Member>
constexpr auto numbers = plain<Member, DoubleArrayParameter, DoubleArrayData, &CompoundStaticData::getDoubleArray>;
template <auto Member>
constexpr auto number = plain<Member, DoubleParameter, DoubleData, &CompoundStaticData::getDouble>;
template <auto Member>
constexpr auto text = plain<Member, StringParameter, StringData, &CompoundStaticData::getString>;
template <auto Member>
constexpr auto flag = plain<Member, OnOffBooleanParameter, BooleanData, &CompoundStaticData::getBoolean>;

/// A setting whose member is the enumerator that the dialog's text names.
template <auto Member, auto ValueOfText, auto TextOfValue>
Setting choice(const char* name) {
  // The dialog stores the choice as text, so the two template functions must be inverses: what
  // TextOfValue writes for a saved model has to be accepted by ValueOfText when compile() reads it
  // back.
  return {name, StringParameter::instance(),
          [](const char* parameter, const CompoundStaticData& dialog, int index, MachineEnvironment& environment) {
            const std::string& item = dialog.getString(index);
            const auto value = ValueOfText(item);
            // A text that names no enumerator stops the compile here, before the member is
            // assigned.
            if (!value) {
              throw ErrExcept(MC_GenericError, "'" + item + "' is not a valid choice for '" + parameter + "'.");
            }
            environment.*Member = *value;
          },
          [](const MachineEnvironment& environment) -> std::unique_ptr<StaticData> {
            return std::make_unique<StringData>(TextOfValue(environment.*Member));
          }};
}

// A setting's index is this plus its row: "Gravity" has 2, "GravityUnits" 3, and the last of the
// 16 rows, "VisualizeMachine", 17.
constexpr int kFirstSettingIndex = 2;

/// In dialog order.
const std::vector<Setting>& settings() {
  using Env = MachineEnvironment;
  // Built on the first call, which comes while static objects are being initialised: kRegistered
  // constructs the factory, and its constructor walks this table. Inserting or moving a row shifts
  // the index of the rows after it in all three loops at once.
  static const std::vector<Setting> table = {
      numbers<&Env::Gravity>("Gravity"),
      text<&Env::GravityUnits>("GravityUnits"),
      flag<&Env::GravityAsSignal>("GravityAsSignal"),
      choice<&Env::Dimensionality, envDimensionalityTypeMap, envDimensionalityTypeName>("Dimensionality"),
      choice<&Env::AnalysisType, envAnalysisTypeMap, envAnalysisTypeName>("AnalysisType"),
      number<&Env::LinearAssemblyTolerance>("LinearAssemblyTolerance"),
      text<&Env::LinearAssemblyToleranceUnits>("LinearAssemblyToleranceUnits"),
      number<&Env::AngularAssemblyTolerance>("AngularAssemblyTolerance"),
      text<&Env::AngularAssemblyToleranceUnits>("AngularAssemblyToleranceUnits"),
      choice<&Env::ConstraintSolverType, envConstraintSolverTypeMap, envConstraintSolverTypeName>(
          "ConstraintSolverType"),
      number<&Env::ConstraintRelTolerance>("ConstraintRelTolerance"),
      number<&Env::ConstraintAbsTolerance>("ConstraintAbsTolerance"),
      flag<&Env::UseRobustSingularityHandling>("UseRobustSingularityHandling"),
      choice<&Env::StatePerturbationType, envStatePerturbationTypeMap, envStatePerturbationTypeName>(
          "StatePerturbationType"),
      number<&Env::PerturbationSize>("PerturbationSize"),
      flag<&Env::VisualizeMachine>("VisualizeMachine"),
  };
  return table;
}

/// Presents the settings that are saved in a model as if a dialog had given them.
class CEnvironmentBlockKernel : public BuiltInKernel {
 public:
  // The base is sized for the highest index in use: 2 + 16 rows gives 18 slots, 0 to 17. The loop
  // fills from slot 2 on.
  explicit CEnvironmentBlockKernel(const std::string& modelName)
      : BuiltInKernel("__EnvironmentBlock__", kFirstSettingIndex + settings().size()) {
    const MachineEnvironment environment = getMachineEnvironment(modelName);
    int index = kFirstSettingIndex;
    for (const Setting& setting : settings()) {
      fStaticData.setValue(index++, setting.write(environment));
    }
  }
};

class CEnvironmentBlockFactory : public FactoryOf<CEnvironmentBlock> {
 public:
  // The index counts up exactly as in compile() and in the kernel, so a value is read from the
  // slot under which it was declared.
  CEnvironmentBlockFactory() {
    int index = kFirstSettingIndex;
    for (const Setting& setting : settings()) {
      addStaticParameter(setting.name, index++, setting.kind);
    }
  }
};

const bool kRegistered = registerBlockClass<CEnvironmentBlockFactory>("Environment");

// The size is tested as well as the values, because an empty list would pass all_of. Infinite and
// NaN components are refused.
bool isValidGravity(const std::vector<double>& gravity) {
  return gravity.size() == 3 && std::ranges::all_of(gravity, [](double value) { return std::isfinite(value); });
}

}  // namespace

CEnvironmentBlock::CEnvironmentBlock(const MechObjKernelInterface& kernel, int index) : MechObj(kernel, index) {}

// The kernel takes its values from the model here, at construction; compile() must still run
// before there is an environment to release.
CEnvironmentBlock::CEnvironmentBlock(const std::string& modelName)
    : MechObj(std::make_unique<CEnvironmentBlockKernel>(modelName)) {}

// Defined here, where MachineEnvironment is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CEnvironmentBlock::~CEnvironmentBlock() = default;

// Starts from a fresh environment, so nothing carries over from an earlier compile. A throw, from
// a bad choice or from the gravity check, leaves the new object in place with what was read so
// far.
void CEnvironmentBlock::compile(RuntimeDataManipulator& /*manipulator*/) {
  fEnvironment = std::make_unique<MachineEnvironment>();
  int index = kFirstSettingIndex;
  for (const Setting& setting : settings()) {
    setting.read(setting.name, getStaticData(), index++, *fEnvironment);
  }
  if (!isValidGravity(fEnvironment->Gravity)) {
    throw ErrExcept(MC_InvalidGravity);
  }
}

// Leaves the block's own pointer null, so a second call returns null until compile() runs again.
std::unique_ptr<MachineEnvironment> CEnvironmentBlock::releaseEnvironment() { return std::move(fEnvironment); }

}  // namespace mech
