#include "mechanical/core/hostcalls.h"

#include <numerion/interpreter.h>

#include <cmath>

#include "mechanical/core/nycleaner.h"
#include "tests/mechanical/core/raises.h"

namespace mech {
namespace {

using testing::HasSubstr;

void refuse(const InCall& /*call*/) { nyErrMsgTxt("refused"); }

TEST(HostCalls, AFailureRaisesTheHostsWordsUnlessQuiet) {
  const InScopedFunction failing("failing", refuse);
  // Setting the mode returns the previous one, so reading back 7 at the end shows that neither the
  // raising nor the quiet call left it changed.
  const int errorMode = nySetErrorMode(7);
  EXPECT_THAT([] { runHostFunction("failing"); }, testing::Throws<QVNumerionError>(testing::Property(
                                                      &QVNumerionError::errorText, testing::StrEq("refused"))));
  EXPECT_EQ(evalHostFunction("failing", {}, Quiet::Yes), nullptr);
  EXPECT_EQ(nySetErrorMode(errorMode), 7);
}

TEST(HostCalls, ABlockIsInACallbackOnlyWhileItIsWritten) {
  WBObject block("m/ground");
  const InScopedFunction store("mech_propstore", [&](const InCall& call) {
    EXPECT_TRUE(block.inCallback());
    EXPECT_EQ(call.text(1), "Width");
    EXPECT_EQ(call.number(2), 3);
    // Refusing the write makes the check after it cover the failure path: the callback mark must
    // be cleared then too.
    refuse(call);
  });
  EXPECT_THAT([] { setMechParam("m/ground", "Width", nyCreateDoubleScalar(3).get()); }, Raises(MC_FunctionCallError));
  EXPECT_FALSE(block.inCallback());
}

TEST(HostCalls, AnUnknownRootIsMinusOne) {
  // The root function echoes its argument, which lets the property function tell the models apart
  // by name. An empty answer there gives -1, just as a refusal does.
  const InScopedFunction root("diagroot", [](const InCall& call) {
    call.text(0) == "unknown" ? refuse(call) : call.setResult(nyDuplicateArray(call.input(0)));
  });
  const InScopedFunction fetch("propfetch", [](const InCall& call) {
    call.setResult(call.text(0) == "model" ? nyCreateDoubleScalar(12) : nyCreateDoubleMatrix(0, 0));
  });
  EXPECT_EQ(rootModelHandleOf("model"), 12);
  EXPECT_EQ(rootModelHandleOf("unknown"), -1);
  EXPECT_EQ(rootModelHandleOf("without a handle"), -1);
}

TEST(HostCalls, SizePatterns) {
  // A negative row count asks for a positive multiple: -3 takes 6 rows but not 4, and -1 takes 2
  // but not 0. With 4 rows and 0 columns, a 2 x 2 array passes on its four elements.
  const struct {
    std::size_t m, n;
    int rows, columns;
    bool accepted;
  } cases[] = {{1, 3, 1, 3, true},   {1, 3, 3, 1, false}, {2, 3, -1, 3, true},
               {0, 3, -1, 3, false}, {6, 2, -3, 2, true}, {4, 2, -3, 2, false},
               {2, 2, 4, 0, true},   {2, 2, 0, 3, false}, {0, 0, 0, 0, true}};
  for (const auto& [m, n, rows, columns, accepted] : cases) {
    EXPECT_EQ(isRealFiniteArray(nyCreateDoubleMatrix(m, n).get(), rows, columns), accepted) << m << " x " << n;
  }
  EXPECT_FALSE(isRealFiniteArray(nyCreateDoubleScalar(NAN).get(), 1, 1));
  EXPECT_FALSE(isRealFiniteArray(nyCreateLogicalScalar(true).get(), 1, 1));
  // Three elements are not enough here, since the array has three dimensions.
  EXPECT_FALSE(isRealFiniteArray(nyCreateDoubleArray({1, 1, 3}).get(), 3, 0));
}

TEST(NyCleaner, BracketsTextsAndReleasesOnlyWhatItHolds) {
  NyCleaner arrays;
  EXPECT_EQ(nyArrayToString(arrays.createArray(5)), "[5]");
  EXPECT_EQ(nyArrayToString(arrays.nyArrayToText(arrays.createDoubleMatrix(1, 2))), "[0 0]");

  // Ownership passes to the returned pointer, so a second release of the same array finds nothing
  // in the list and asserts.
  const NyPtr released = arrays.release(arrays.createString("kept"));
  EXPECT_THAT(assertionOf([&] { arrays.release(released.get()); }), HasSubstr("iter != fNyArrayList.end()"));
}

}  // namespace
}  // namespace mech
