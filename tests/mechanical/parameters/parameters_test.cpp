/*
 * Feeds host arrays through the static and the tunable parameter tables and checks what is stored,
 * in which order, and which arrays are refused. A static value of the wrong kind trips an internal
 * assertion, while a tunable one raises a message. Tunable values go into the context's parameter
 * vector, which needs beginBuilding first; the rotation checks come later, on work data of the
 * manipulator that beginManipulating returns.
 */
#include <cmath>

#include "mechanical/core/nycleaner.h"
#include "mechanical/parameters/runtimeparameter.h"
#include "mechanical/parameters/transformation.h"
#include "mechanical/runtime/runtimedatacontext.h"
#include "tests/mechanical/core/raises.h"

namespace mech {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Parameters : public testing::Test {
 protected:
  // The column count follows from the number of values: 4 values in 2 rows make a 2x2 matrix, and
  // no values in 1 row make a 1x0 one. The fixture's cleaner keeps the array, so callers do not
  // free it.
  const nyArray* matrix(std::size_t rows, const std::vector<double>& values) {
    return arrays.add(nyCreateDoubleMatrix(rows, values.size() / rows, values.data()));
  }

  NyCleaner arrays;
  RuntimeDataContext context;
};

TEST_F(Parameters, StaticValuesAreReadByKindAndDigestedInDialogOrder) {
  // The number in each entry is the slot that the getters take, and it also sets the digest order.
  // Count is listed first but sits in slot 5, so it is digested after Name, Angles and Switch.
  const StaticParameterTable table = {{"Count", 5, IntegerParameter::instance()},
                                      {"Name", 0, StringParameter::instance()},
                                      {"Angles", 2, rotationLabelTable()},
                                      {"Switch", 3, OnOffBooleanParameter::instance()},
                                      {"Points", 6, DoubleArrayParameter::instance()}};
  const auto data = table.build({{"Name", arrays.createString("ab")},
                                 {"Angles", arrays.createString("EULER z-y-x")},
                                 {"Switch", arrays.createString("On")},
                                 {"Count", matrix(1, {-2.7})},
                                 {"Points", matrix(1, {2})}});
  // No entry claims slot 1, so it reads as null, whereas slot 7 lies past the highest one, 6, and
  // asserts.
  EXPECT_EQ(data->getValue(1), nullptr);
  EXPECT_EQ(data->getInteger(2), common::kEulerZYX);
  EXPECT_FALSE(data->getBoolean(3));
  EXPECT_THAT(assertionOf([&] { data->getString(2); }), HasSubstr("== STRING_DATA"));
  EXPECT_THAT(assertionOf([&] { data->getValue(7); }), HasSubstr("i < data.size()"));

  using namespace std::string_view_literals;
  Checksum expected;
  // The sv suffix keeps the embedded zero bytes, at which a plain C string would end. The values
  // follow each other without names or separators, and the count -2.7 enters truncated to -2.
  expected.update("ab\x0a\0\0\0\0\xfe\xff\xff\xff\0\0\0\0\0\0\0\x40"sv);
  Checksum actual;
  data->updateChecksum(actual);
  EXPECT_EQ(actual.digest(), expected.digest());
}

TEST_F(Parameters, AValueThatNoDialogOffersIsAnInternalError) {
  // NaN and 1e10 are numeric but have no 32-bit integer value, so they fail the same condition as
  // an empty or a sparse array.
  const struct {
    const StaticParameter* kind;
    const nyArray* value;
    const char* condition;
  } cases[] = {{StringParameter::instance(), matrix(1, {1}), "nyIsChar(pa)"},
               {rotationLabelTable(), arrays.createString("Euler"), "iter != table.end()"},
               {DoubleParameter::instance(), matrix(1, {}), "nyIsNumeric(pa)"},
               {IntegerParameter::instance(), matrix(1, {NAN}), "nyIsNumeric(pa)"},
               {IntegerParameter::instance(), matrix(1, {1e10}), "nyIsNumeric(pa)"},
               {DoubleArrayParameter::instance(), arrays.add(nyCreateSparse(2, 2, {})), "nyIsNumeric(pa)"}};
  for (const auto& bad : cases) {
    const StaticParameterTable table = {{"P", 0, bad.kind}};
    EXPECT_THAT(assertionOf([&] { table.build({{"P", bad.value}}); }), HasSubstr(bad.condition));
    EXPECT_THAT(assertionOf([&] { table.build({}); }), HasSubstr("iter != pvMap.end()"));
  }
}

TEST_F(Parameters, TunableValuesJoinTheVectorInNameOrder) {
  const auto kind = BasicRuntimeDataParameter::forType;
  const RuntimeParameterTable table = {{"Radius", 0, kind(RuntimeData::SCALAR), MC_InvalidGearRadius},
                                       {"Axis", 3, kind(RuntimeData::VECTOR3), MC_InvalidAxis},
                                       {"Pose", 1, kind(RuntimeData::VECTOR4), MC_InvalidTransform}};
  const CompoundRuntimeData* data = table.build(context.beginBuilding(), CompoundStaticData(),
                                                {{"Radius", matrix(1, {8})},
                                                 {"Axis", arrays.add(nyCreateSparse(3, 1, {{1, 0, 2}}))},
                                                 {"Pose", matrix(2, {4, 5, 6, 7})}});
  // The names sort as Axis, Pose, Radius, whatever their slots: 0, 2, 0 from the sparse axis, then
  // 4 to 7, then 8. Lookup still goes by slot, so getData(0) is Radius.
  EXPECT_THAT(context.getParameterVector(), ElementsAre(0, 2, 0, 4, 5, 6, 7, 8));
  EXPECT_EQ(data->getData(0)->getName(), "Radius");
  EXPECT_EQ(data->getValue(2), nullptr);
}

TEST_F(Parameters, ATunableValueOfTheWrongShapeRaisesItsMessage) {
  const std::pair<RuntimeData::Type, const nyArray*> cases[] = {
      {RuntimeData::SCALAR, arrays.createString("1")},
      {RuntimeData::VECTOR3, matrix(1, {1, 2, 3, 4})},
      {RuntimeData::VECTOR3, matrix(1, {1, INFINITY, 3})},
      {RuntimeData::MATRIX3X3, arrays.createDoubleMatrix(1, 9)},
      {RuntimeData::ROW, matrix(2, {1, 2})},
      {RuntimeData::ROW, matrix(1, {})}};
  // The shape counts as well as the number of values: 1x9 is no 3x3 matrix, and 2x1 is no row. A
  // refused value must leave nothing behind in the parameter vector.
  for (const auto& bad : cases) {
    EXPECT_THAT([&] { context.beginBuilding().addParameter("P", bad.second, bad.first, MC_InvalidAxis); },
                Raises(MC_InvalidAxis));
  }
  EXPECT_TRUE(context.getParameterVector().empty());
}

TEST_F(Parameters, QuaternionsAndMatricesMustBeNearlyRotations) {
  context.beginBuilding();
  RuntimeDataManipulator& manipulator = context.beginManipulating();
  // The work data is made when check is called, but the rotation check runs when the returned
  // function does, so its exception comes out inside the matcher.
  const auto check = [&](int rotation, std::initializer_list<double> values) {
    return [&manipulator, rotation, item = manipulator.newWorkData(values)] {
      appendRotationCheck(rotation, manipulator, item);
    };
  };
  EXPECT_NO_THROW(check(common::kQuaternion, {0, 0, 0, 1.009})());
  EXPECT_THAT(check(common::kQuaternion, {0, 0, 0, 1.011}), Raises(MC_NonUnitQuat));
  // The determinant is 1.02 here, which still passes. The next matrix is orthogonal but mirrors,
  // with determinant -1, and the last has determinant 1 but is sheared, so neither property is
  // enough alone.
  EXPECT_NO_THROW(check(common::kRotationMatrix, {0, 1.02, 0, -1, 0, 0, 0, 0, 1})());
  EXPECT_THAT(check(common::kRotationMatrix, {1, 0, 0, 0, 1, 0, 0, 0, -1}), Raises(MC_NonOrthoRotMat));
  EXPECT_THAT(check(common::kRotationMatrix, {1, 0, 0, 0.1, 1, 0, 0, 0, 1}), Raises(MC_NonOrthoRotMat));
}

}  // namespace
}  // namespace mech
