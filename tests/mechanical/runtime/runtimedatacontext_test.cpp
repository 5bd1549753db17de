/*
 * Runs the sample program through compiling, tuning and rewriting, and compares the packed runtime
 * vector with worked values and with fresh compiles. A context moves forward from building to
 * manipulating to runnable, and a call made in the wrong phase asserts. Handles point straight
 * into the runtime vector, so an update has to write its results in place.
 */
#include <algorithm>

#include "tests/mechanical/core/raises.h"
#include "tests/mechanical/runtime/sampleprogram.h"

namespace mech {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

TEST(RuntimeDataContext, PacksItsOutputsInBindingOrder) {
  SampleProgram program(kSampleValues);
  // The unit axis fills 0 to 2, as its handle was asked for first. The mixed output takes 3 to 12,
  // and the radius handle gets a place of its own at 13, although the radius also stands at 6.
  EXPECT_THAT(program.packed(), ElementsAre(1, 0, 0, 3e-21 * 0.0254, 1.2345678901234567e-9 * 0.0254, 5 - 2 * 0.0254, 5,
                                            0, 0, 0, 0, 0, 0, 5));
  const double* packed = program.context.getRuntimeVector().data();
  EXPECT_EQ(program.axisHandle->real, packed);
  EXPECT_EQ(program.mixed, packed + 3);
  EXPECT_EQ(program.radiusHandle->real, packed + 13);
}

TEST(RuntimeDataContext, TuningGivesWhatAFreshCompileGivesInTheSamePlace) {
  SampleProgram program(kSampleValues);
  const double* parameters = program.context.getParameterVector().data();
  // The result is true for the values that the context already holds and false for new ones.
  EXPECT_TRUE(program.context.update(kSampleValues));
  EXPECT_FALSE(program.context.update(kOtherSampleValues));

  EXPECT_EQ(program.packed(), SampleProgram(kOtherSampleValues).packed());
  EXPECT_EQ(*program.radiusHandle->real, 0.11);
  // This reads through the pointer taken before the update, so the parameter storage must not have
  // moved.
  EXPECT_EQ(parameters[6], 0.11);
}

TEST(RuntimeDataContext, RewritesAVectorThatTheEngineChanged) {
  SampleProgram program(kOtherSampleValues);
  const std::vector<double> compiled = program.packed();
  // A place that the rewrite missed would still hold -1 and fail the comparison.
  std::ranges::fill(program.context.getRuntimeVector(), -1);
  program.context.rewriteRuntimeVector();
  EXPECT_EQ(program.packed(), compiled);
}

TEST(RuntimeDataContext, RejectedValuesNameTheirBlockAndChangeNothing) {
  SampleProgram program(kSampleValues);
  const std::vector<double> compiled = program.packed();
  // The second axis points almost along -z, which counts as aligned too. A radius of 100 is not
  // less than 100, and that check belongs to no block, so its list is empty.
  const struct {
    std::vector<double> values;
    MessageId id;
    std::vector<WBObject*> blocks;
  } cases[] = {{{0, 0, 0, 0, 0, 0, 1}, MC_InvalidAxis, {&program.hinge}},
               {{0, 0.01, -1, 0, 0, 0, 1}, MC_InplaneJointAxisAligned, {&program.hinge}},
               {{1, 0, 0, 0, 0, 0, 0}, MC_GenericError, {&program.gear}},
               {{1, 0, 0, 0, 0, 0, 100}, MC_GenericError, {}}};
  for (const auto& bad : cases) {
    EXPECT_THAT([&] { program.context.update(bad.values); },
                testing::Throws<ErrExcept>(testing::AllOf(testing::Property(&ErrExcept::getMessageId, bad.id),
                                                          testing::Property(&ErrExcept::getObjects, bad.blocks))));
    // A fresh compile must refuse the same values with the same message as an update.
    EXPECT_THAT([&] { SampleProgram{bad.values}; }, Raises(bad.id));
    EXPECT_EQ(program.packed(), compiled);
    EXPECT_THAT(program.context.getParameterVector(), ElementsAreArray(kSampleValues));
  }
}

TEST(RuntimeDataContext, KeepsItsPhasesInOrderAndItsParametersUnwritten) {
  RuntimeDataContext context;
  EXPECT_THAT(assertionOf([&] { context.beginManipulating(); }), HasSubstr("state == MANIPULATING"));
  context.beginBuilding();
  RuntimeData* parameter = context.addInputData("P", kSampleValues);
  RuntimeDataManipulator& manipulator = context.beginManipulating();
  EXPECT_THAT(assertionOf([&] { context.beginBuilding(); }), HasSubstr("state == BUILDING"));
  EXPECT_THAT(assertionOf([&] { context.getRuntimeVector(); }), HasSubstr("state == RUNNABLE"));
  EXPECT_THAT(assertionOf([&] { context.update({}); }), HasSubstr("i.size() == inputVector.size()"));
  // A step may read a parameter but may not use it as its result.
  EXPECT_THAT(assertionOf([&] { manipulator.abs(parameter, parameter); }), HasSubstr("result is work data"));

  const AxisRead* handles = manipulator.handleList({parameter, nullptr, parameter});
  context.finishManipulating();
  // A parameter listed twice shares one handle and is packed once, and a null entry gets a handle
  // whose real is null.
  EXPECT_EQ(handles->subaxis[0], handles->subaxis[2]);
  EXPECT_EQ(handles->subaxis[1]->real, nullptr);
  EXPECT_EQ(context.getRuntimeVector().size(), kSampleValues.size());
}

}  // namespace
}  // namespace mech
