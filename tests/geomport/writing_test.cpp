/*
 * Builds objects property by property, writes them as XML through `emit`, and compares the text or
 * reads it back through `parse`. The tests cover the layout, the numbering of objects that are
 * referred to, exact round trips of awkward values, and the refusals. `emit` leaves its text in
 * out.xml in the fixture's folder, which is how the refusal test can tell that a failed call left
 * the earlier file alone.
 */
#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/geomport/documents.h"

namespace test {
namespace {

using testing::HasSubstr;
using Writing = Documents;

// Runs parallel to `singles` in the test of awkward values: the same index gives a property and
// its value, so mass gets -0.0, volume 1e300 and surfaceArea -3.0. A value added there needs a
// name here.
constexpr const char* kSingles[] = {"mass", "volume", "surfaceArea"};

TEST_F(Writing, LaysADocumentOutAndNumbersOnlyWhatIsBothWrittenAndReferredTo) {
  const XORef joint = create("MasslessConnector");
  setProperty(joint, "name", "link");
  // The expected text has no `tag` element: this property stays out of the document even when it
  // is set.
  setProperty(joint, "tag", 5.0);
  // The follower is both referred to here and written as a child of the joint, so it gets number 1
  // in both places. Nothing refers to the base, so it bears no number.
  setProperty(getObject(joint, "base"), "connection", getObject(joint, "follower"));
  setProperty(add(joint, "primitives"), "axis", std::vector{-0.0, 1e6, 1234567.0});
  EXPECT_EQ(emit(joint, "Daxel", "SYSTEM", "daxel.dtd"), R"(<?xml version="1.0"?>
<!DOCTYPE Daxel SYSTEM "daxel.dtd" >
<MasslessConnector>
  <name>"link"</name>
  <status>""</status>
  <base>
    <JointSide>
      <name>""</name>
      <connection>
        <JointSide ref = "1"></JointSide>
      </connection>
    </JointSide>
  </base>
  <follower>
    <JointSide ref = "1">
      <name>""</name>
      <connection>
        <geomport_base></geomport_base>
      </connection>
    </JointSide>
  </follower>
  <primitives>
    <Primitive>
      <name>""</name>
      <referenceFrame>""</referenceFrame>
      <axis>-0.0,1e+06,1234567</axis>
    </Primitive>
  </primitives>
</MasslessConnector>
)");
  // With the base as the root, the follower is referred to but never written, so its element is
  // empty and has no number. The empty root name also drops the DOCTYPE line.
  const std::string alone = emit(getObject(joint, "base"), "", "SYSTEM", "daxel.dtd");
  EXPECT_THAT(alone, HasSubstr("?>\n<JointSide>\n"));
  EXPECT_THAT(alone, HasSubstr("<JointSide></JointSide>"));
}

TEST_F(Writing, EveryClassReadsBackAsItself) {
  for (const char* name :
       {"QVObject", "Handle", "PortHandle", "Connectable", "Frame", "JointSide", "Primitive", "Block", "Body", "Joint",
        "SimpleJoint", "MasslessConnector", "Ground", "Subsystem", "Port", "DaxelXMLFile"}) {
    const XORef read = parse(emit(create(name)));
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->getClass().name(), name);
  }
}

TEST_F(Writing, AwkwardValuesReadBackExactly) {
  // Nine values, as the 3 by 3 matrix needs. They include subnormals, the largest double, the
  // lowest 32-bit integer and a whole number beyond 32 bits.
  const std::vector<double> reals{1.0 / 3, 12345678901, 1e-310, -2147483648.0, 0.1, 1.7976931348623157e308,
                                  5e-324,  -1e-7,       1e22};
  const std::vector<double> singles{-0.0, 1e300, -3.0};
  // The text holds markup, a line break, single and doubled backslashes, a quote after a
  // backslash, and UTF-8 bytes.
  const std::string text = "<a>\nC:\\parts\\\\ \\\" Gr\xC3\xB6\xC3\x9F";
  const XORef body = create("Body");
  setProperty(body, "inertia", nyCreateDoubleMatrix(3, 3, reals.data()));
  setProperty(body, "geometryFileName", text);
  for (size_t i = 0; i < singles.size(); ++i) setProperty(body, kSingles[i], singles[i]);

  const std::string written = emit(body);
  // A whole number beyond 32 bits is written with ".0", while -3 stays bare.
  EXPECT_THAT(written, HasSubstr(",12345678901.0,"));
  EXPECT_THAT(written, HasSubstr("<mass>-0.0</mass>"));
  EXPECT_THAT(written, HasSubstr("<surfaceArea>-3</surfaceArea>"));
  const XORef read = parse(written);
  EXPECT_EQ(getNumbers(read, "inertia"), reals);
  EXPECT_EQ(getText(read, "geometryFileName"), text);
  // Bit for bit, so that -0 and 0 differ.
  for (size_t i = 0; i < singles.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(getNumbers(read, kSingles[i]).at(0)),
              std::bit_cast<std::uint64_t>(singles[i]))
        << kSingles[i];
  }
  // Writing what was read gives the same text again, so a round trip loses nothing that the writer
  // shows.
  EXPECT_EQ(emit(read), written);
}

TEST_F(Writing, WhatCouldNotBeReadBackIsRefusedBeforeTheFileIsTouched) {
  // The one write here that succeeds. It fills out.xml, and the last check finds the same bytes
  // after every refusal.
  const std::string before = emit(create("Body"));
  const auto refusalWith = [&](const char* property, const auto& value) {
    const XORef body = create("Body");
    setProperty(body, property, value);
    return refusalOf([&] { emit(body); });
  };
  EXPECT_THAT(refusalWith("name", "1/4\" bolt"), HasSubstr("'name'"));
  // A backslash at the end would stand right before the closing quote and escape it.
  EXPECT_THAT(refusalWith("geometryFileName", "C:\\parts\\"), HasSubstr("'geometryFileName'"));
  EXPECT_THAT(refusalWith("mass", std::nan("")), HasSubstr("'mass'"));
  EXPECT_THAT(refusalWith("volume", -HUGE_VAL), HasSubstr("'volume'"));
  EXPECT_THROW(emit(create("Body"), "Daxel", "", "a\nb"), GenericException);
  EXPECT_THROW(emit(nullptr), GenericException);
  EXPECT_THROW(emit(create("xml")), GenericException);
  EXPECT_EQ(readFile(folder_.path("out.xml")), before);
}

TEST_F(Writing, AFailedWriteNamesTheFile) {
  // The first path cannot be opened. The second, /dev/full, opens but fails when data reaches it,
  // so errors must be caught after opening too.
  for (const std::string& path : {folder_.path("absent/out.xml"), std::string("/dev/full")}) {
    EXPECT_THAT(refusalOf([&] { callMethod(create("xml"), "emit", create("Body"), path); }), HasSubstr(path));
  }
}

}  // namespace
}  // namespace test
