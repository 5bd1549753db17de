// The small routines that generated code and the solver rely on.
#include <gmock/gmock.h>

#include <string>
#include <utility>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/numerics/random.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Pins down small routines by cases whose results can be worked out by hand. They cover formatting
// and truncation of the shared error record, matrix products with and without removal of
// cancellation noise, conversions between rotations and quaternions, and the random sequence. The
// tests are independent, except that the error record is one object which each call to set a
// message overwrites.
TEST(ErrorRecord, KeepsNamesApartAndCutsWhatDoesNotFit) {
  const EngineErrorRecord& record = *getErrorMsg();
  const char* name = "m/100%i";
  EXPECT_STREQ(setErrorMsg("%i of %s and %s: %i", {name, name}, {3, -12}).what(), "3 of %s and %s: -12");
  EXPECT_THAT(record.blockNames, ElementsAre(name, name, nullptr, nullptr, nullptr));

  // The 1020 letters leave room for three digits of 123456, so the text ends at 1023 characters.
  // Six names are offered as well, one more than the record holds.
  const std::string tooLong = std::string(1020, 'x') + "%i and more";
  EXPECT_EQ(setErrorMsg(tooLong.c_str(), {name, name, name, name, name, name}, {123456}).what(),
            std::string(1020, 'x') + "123");
  EXPECT_THAT(record.blockNames, Each(name));
  EXPECT_FALSE(record.pending);
}

TEST(ExportedProducts, AgreeExceptForCancellationNoise) {
  const double A[] = {1, -2, 3, 5, 7, -11};
  const double B[] = {2, 3, -1, 4, 0, 6};
  const struct {
    int operation, rowsA, rowsB;
  } shapes[] = {{1, 2, 3}, {1, 3, 2}, {2, 2, 2}, {2, 3, 3}, {3, 2, 2}, {3, 3, 3}};
  // Six entries make either a 2 by 3 or a 3 by 2 array. Operation 1 gets shapes with matching
  // inner sizes, operations 2 and 3 two arrays of equal shape.
  for (const auto [operation, rowsA, rowsB] : shapes) {
    std::array<double, 9> plain{}, zeroed{};
    qvMult(plain.data(), A, B, rowsA, 6 / rowsA, rowsB, 6 / rowsB, 1, 1, operation);
    qvMultAndZero(zeroed.data(), A, B, rowsA, 6 / rowsA, rowsB, 6 / rowsB, 1, 1, operation);
    EXPECT_EQ(plain, zeroed) << operation << ' ' << rowsA;
  }

  // In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 instead of zero, which the plain product keeps
  // and the other clears.
  const double row[] = {0.1, 0.2, -0.3};
  const double ones[] = {1, 1, 1};
  double sum = 0;
  qvMult(&sum, row, ones, 1, 3, 3, 1, 1, 1, 1);
  EXPECT_NE(sum, 0);
  qvMultAndZero(&sum, row, ones, 1, 3, 3, 1, 1, 1, 1);
  EXPECT_EQ(sum, 0);

  // What is left is exactly 128 epsilons of the largest term: still noise. Twice that is not.
  for (const auto& [rest, kept] : {std::pair{0x1p-45, 0.0}, {0x1p-44, 0x1p-44}}) {
    const double cancelling[] = {1, -1, rest};
    qvMultAndZero(&sum, cancelling, ones, 1, 3, 3, 1, 1, 1, 1);
    EXPECT_EQ(sum, kept) << rest;
  }
}

TEST(ExportedRotations, WriteNothingForAnUnknownRepresentation) {
  const double input[9] = {1, 2, 3};
  double rotation[9] = {};
  for (const int representation : {-1, 14}) qvConvertToRotationMatrix(representation, input, rotation);
  EXPECT_THAT(rotation, Each(0));
}

TEST(Quaternions, ComeBackFromTheirMatrixWithTheNearerSign) {
  // A different component dominates in each of the first four, so the conversion cannot lean on
  // one that may be small.
  for (const Quaternion& skew : {Quaternion{9, 1, -2, 3}, {1, 9, 2, -3}, {-1, 2, 9, 3}, {1, -2, 3, 9}, {1, 0, 0, 0}}) {
    const Quaternion q = normalised(skew);
    EXPECT_LT(norm(transformToQuaternion(quaternionToTransform(q)) - q), 1e-15);
    // A quaternion and its negative give the same matrix; the second argument selects the sign, so
    // here the sum vanishes.
    EXPECT_LT(norm(transformToQuaternion(quaternionToTransform(q), -q) + q), 1e-15);
  }
}

TEST(UniformRandom, ReachesThePublishedCheckValue) {
  int32_t seed = 1;
  for (int i = 0; i < 10000; ++i) uniformRandom(seed);
  EXPECT_EQ(seed, 1043618065);
}

}  // namespace
}  // namespace dynacore
