// The package "MECH", as the host sees it once it has loaded the plug-in.

#include <gmock/gmock.h>

#include "tests/support/registry.h"

namespace test {
namespace {

using testing::ElementsAre;

const XOClass& mechClass(const std::string& name) {
  // The plugin handle ends with this function, yet the tests go on using the returned class, so
  // the registration must outlast the handle.
  const KubPlugin plugin("mechanical");
  return *XOApplication::get("MECH").findClass(name);
}

TEST(MechPackage, EnvironmentsStartWithTheirDefaults) {
  const XORef machine = mechClass("MachineEnvironment").createObject();
  EXPECT_EQ(machine->getClass().properties().size(), 16U);
  EXPECT_THAT(getNumbers(machine, "Gravity"), ElementsAre(0, -9.81, 0));
  EXPECT_THAT(getNumbers(machine, "ConstraintAbsTolerance"), ElementsAre(1e-4));
  EXPECT_EQ(getText(machine, "Dimensionality"), "Auto-detect");
  EXPECT_EQ(getText(machine, "VisualizeMachine"), "on");

  // An enumeration also takes a zero-based number: 2 is Kinematics, the third of four items. 4 is
  // past the last, and the refused set leaves the earlier value in place.
  setProperty(machine, "AnalysisType", 2.0);
  EXPECT_THROW(setProperty(machine, "AnalysisType", 4.0), GenericException);
  EXPECT_EQ(getText(machine, "AnalysisType"), "Kinematics");

  const XORef model = mechClass("ModelEnvironment").createObject();
  std::vector<std::string> switches;
  // The texts are gathered in the order in which the class lists its properties, so the
  // expectation depends on that order as well as on the defaults.
  for (const XOPropInfo* property : model->getClass().properties()) switches.push_back(getText(model, property->name));
  EXPECT_THAT(switches, ElementsAre("on", "off", "off", "off", "off"));
}

TEST(MechPackage, EnumerationsOfTheEnvironmentsAreHostTypes) {
  const KubPlugin plugin("mechanical");
  const std::pair<std::string, std::vector<std::string>> enumerations[] = {
      {"EnvAnalysisType", {"Forward dynamics", "Inverse dynamics", "Kinematics", "Trimming"}},
      {"EnvDimensionalityType", {"2D Only", "3D Only", "Auto-detect"}},
      {"EnvConstraintSolverType", {"Stabilizing", "Tolerancing", "Machine precision"}},
      {"EnvStatePerturbationType", {"Adaptive", "Fixed"}},
      {"EnvBodyShape", {"Convex hull", "Ellipsoid"}}};
  for (const auto& [name, items] : enumerations) {
    const NumerionConversion& conversion = XOTypeRepository::getType(name).conversion();
    // An item's position in the list is its value, so the order of these lists matters as much as
    // the names.
    for (std::size_t value = 0; value < items.size(); ++value) {
      EXPECT_EQ(conversion.fromHostArray(nyCreateString(items[value]).get()), XOValue(static_cast<int32_t>(value)));
    }
    // The size of the list is the first number without an item, such as 4 for EnvAnalysisType and
    // 2 for EnvBodyShape.
    const NyPtr pastTheLast = nyCreateDoubleScalar(static_cast<double>(items.size()));
    EXPECT_NE(refusalOf([&] { conversion.fromHostArray(pastTheLast.get()); }), "") << name;
  }
}

TEST(MechPackage, TheSerializerRoundTripsRecordsWithAndWithoutItsObject) {
  const XOClass& serializerClass = mechClass("QVSerializer");
  const XORef serializer = serializerClass.createObject();
  // A second createObject returns the same object, so the class has one shared instance.
  EXPECT_EQ(serializer, serializerClass.createObject());

  const XOVector records{objectIn(callMethod(serializer, "createPrimitive")), mechClass("Primitive").createObject()};
  // Both characters separate parts of the text, # between records and $ between fields, so they
  // are dropped from a value and the name comes back as xyz.
  setProperty(records[1], "Name", "x#y$z");
  const NyPtr text = callMethod(serializer, "serializePrimitive", records);
  EXPECT_EQ(nyArrayToString(text.get()), "P1$INERTIAL$[1 0 0]$prismatic#xyz$INERTIAL$[1 0 0]$prismatic");

  // This call goes to the class and passes no serializer object.
  const XOVector read = objectsIn(serializerClass.invoke("deserializePrimitive", {text.get()}));
  ASSERT_EQ(read.size(), 2U);
  EXPECT_EQ(getText(read[1], "Name"), "xyz");

  // An empty list gives an empty text, while records of another type, or a null next to a valid
  // record, are refused.
  EXPECT_EQ(nyArrayToString(callMethod(serializer, "serializeWorkingFrame", XOVector()).get()), "");
  EXPECT_THROW(callMethod(serializer, "serializeWorkingFrame", records), GenericException);
  EXPECT_THROW(callMethod(serializer, "serializePrimitive", XOVector{records[0], nullptr}), GenericException);
}

TEST(MechPackage, TheSerializerMakesEachRecordTypeWithItsDefaults) {
  const XORef serializer = mechClass("QVSerializer").createObject();
  const std::pair<std::string, std::string> records[] = {
      {"JointSpringDamperState", "(none)$false$0$0$0$m$m/s$N$rad$rad/s$N-m"},
      {"Primitive", "P1$INERTIAL$[1 0 0]$prismatic"},
      {"PrimitiveState", "(none)$false$0$m$rad$0$m/s$rad/s"},
      {"WorkingFrame", "Left$CG$[1 0 0]$INERTIAL$INERTIAL$m$[0 0 0]$Euler X-Y-Z$deg$INERTIAL$false"},
  };
  // The method names are put together from the type name, so each record type here needs a create
  // and a serialize method with exactly this ending.
  for (const auto& [type, text] : records) {
    const XOVector made{objectIn(callMethod(serializer, "create" + type))};
    EXPECT_EQ(made[0]->getClass().name(), type);
    EXPECT_EQ(nyArrayToString(callMethod(serializer, "serialize" + type, made).get()), text);
  }
}

TEST(MechPackage, MatrixTypesTakeAVectorInAnyShapeAndAMatrixInItsOwn) {
  const KubPlugin plugin("mechanical");
  const auto refusal = [](const char* type, const NyPtr& array) {
    return refusalOf([&] { XOTypeRepository::getType(type).conversion().fromHostArray(array.get()); });
  };
  // An empty refusal means that the array was taken. A vector type counts elements, so 1x1x3
  // passes for Position3, but a sparse 1x3 does not. Transform3 wants 3x3 and turns down nine
  // values in one row.
  EXPECT_EQ(refusal("Position3", nyCreateDoubleArray({1, 1, 3})), "");
  EXPECT_EQ(refusal("VectorAngle", nyCreateDoubleMatrix(3, 1)), "Parameter must be double array of length 4.");
  EXPECT_EQ(refusal("Position3", nyCreateSparse(1, 3, {})), "Parameter must be double array of length 3.");
  EXPECT_EQ(refusal("Transform3", nyCreateDoubleMatrix(3, 3)), "");
  EXPECT_EQ(refusal("Transform3", nyCreateDoubleMatrix(1, 9)), "Parameter must be an 3x3 double matrix.");
}

}  // namespace
}  // namespace test
