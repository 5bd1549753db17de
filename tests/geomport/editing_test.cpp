/*
 * Edits documents through their properties and compares the results by object identity and by
 * emitted text. Assigning an object to a property that owns it stores a clone, while a connection
 * refers to the frame itself, so the first tests follow links inside and outside the cloned part.
 * The middle ones check that a refused value leaves the object as it was. The last ones drop
 * handles to see which object keeps which alive.
 */
#include <tuple>

#include "tests/geomport/documents.h"

namespace test {
namespace {

using Editing = Documents;

TEST_F(Editing, ACloneIsConnectedWithinItself) {
  const XORef source = parseFile(kExample);
  const std::string text = emit(source);
  const XORef copy = parseFile(kExample);
  // The setter stores a clone, so source keeps its own subsystem and the two documents emit the
  // same text.
  setProperty(copy, "subsystem", getObject(source, "subsystem"));
  EXPECT_EQ(emit(copy), text);

  // Renaming through the joint and reading through the body shows that both lead to one frame. It
  // must be the clone's, since source still emits its old text.
  setProperty(targetOf(getObject(copy, "subsystem"), "follower"), "name", "renamed");
  EXPECT_EQ(getText(firstFrameOf(getObject(copy, "subsystem")), "name"), "renamed");
  EXPECT_EQ(emit(source), text);
}

TEST_F(Editing, AJointClonedAloneKeepsItsTargets) {
  const XORef top = getObject(parseFile(kExample), "subsystem");
  const XORef other = create("Subsystem");
  // Only the joints are cloned. The frame they point to lies outside the cloned part, so the
  // follower still refers to top's own frame.
  setProperty(other, "joints", getObjects(top, "joints"));
  EXPECT_NE(getObjects(other, "joints").at(0), getObjects(top, "joints").at(0));
  EXPECT_EQ(targetOf(other, "follower"), firstFrameOf(top));
}

TEST_F(Editing, ASubsystemCanBePutIntoItsOwnListTwice) {
  const XORef top = getObject(parseFile(kExample), "subsystem");
  setProperty(top, "subsystems", XOVector{top, top});
  const XOVector copies = getObjects(top, "subsystems");
  ASSERT_EQ(copies.size(), 2U);
  // The same count in both copies shows that they were made from top's old list, not from one
  // already half replaced.
  for (const XORef& copy : copies) {
    EXPECT_EQ(getObjects(copy, "subsystems").size(), 1U);
    EXPECT_EQ(targetOf(copy, "follower"), firstFrameOf(copy));
  }
}

TEST_F(Editing, NoneEmptiesAListAndARefusedValueChangesNothing) {
  const XORef top = getObject(parseFile(kExample), "subsystem");
  const XORef joint = getObjects(top, "joints").at(0);
  const XORef base = getObject(joint, "base");
  const XORef outer = create("JointSide");
  setProperty(outer, "connection", base);
  const std::string text = emit(top);

  EXPECT_THROW(setProperty(top, "bodies", XOVector{create("Body"), nullptr}), GenericException);
  EXPECT_THROW(setProperty(top, "bodies", create("Ground")), GenericException);
  // A side may not connect to itself, to outer, which already leads back to base, or to a joint,
  // which is no Connectable.
  for (const XORef& target : {base, outer, joint})
    EXPECT_THROW(setProperty(base, "connection", target), GenericException);
  // For a property that holds one object, an empty value is accepted without effect; for a list,
  // as below, it clears it.
  setProperty(base, "connection", XORef());
  setProperty(joint, "base", XORef());
  EXPECT_EQ(emit(top), text);

  setProperty(top, "bodies", XORef());
  EXPECT_TRUE(getObjects(top, "bodies").empty());
}

TEST_F(Editing, MatricesTakeAnyShapeOfTheirSizeAndNothingSparse) {
  const char* const length = "Parameter must be double array of length 3.";
  const char* const matrix = "Parameter must be an 3x3 double matrix.";
  const std::tuple<const char*, NyPtr, const char*> cases[] = {
      {"position", nyCreateDoubleMatrix(3, 1), ""},
      {"position", nyCreateDoubleArray({1, 1, 3}), ""},
      {"position", nyCreateDoubleMatrix(1, 2), length},
      {"position", nyCreateSparse(1, 3, {{0, 1, 2}}), length},
      {"orientation", nyCreateDoubleMatrix(3, 3), ""},
      {"orientation", nyCreateDoubleMatrix(1, 9), matrix},
      {"orientation", nyCreateSparse(3, 3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}), matrix},
  };
  for (const auto& [property, value, refusal] : cases) {
    const XORef frame = create("Frame");
    const size_t rows = property == std::string("position") ? 1 : 3;
    const std::vector<double> sevens(rows * 3, 7.0);
    // The sevens tell the outcomes apart: a refused value must leave them, an accepted one
    // replaces them.
    setProperty(frame, property, nyCreateDoubleMatrix(rows, 3, sevens.data()));
    const std::vector<double> before = getNumbers(frame, property);
    EXPECT_EQ(refusalOf([&] { setProperty(frame, property, value); }), refusal) << property;
    // Every accepted value here is zeros.
    EXPECT_EQ(getNumbers(frame, property), *refusal ? before : std::vector<double>(before.size())) << property;
  }
  const NyPtr row = create("Frame")->get("position");
  EXPECT_EQ(nyGetM(row.get()), 1U);
  EXPECT_EQ(nyGetN(row.get()), 3U);
}

TEST_F(Editing, AHeldChildKeepsItsDocumentAlive) {
  XORef document = create("DaxelXMLFile");
  XORef frame = add(add(getObject(document, "subsystem"), "bodies"), "frames");
  // The exchange empties document and its result dies with this statement, so from here on only
  // the frame's chain of parents holds the document.
  const std::weak_ptr<XOInterface> watched = std::exchange(document, nullptr);
  EXPECT_EQ(frame->parent()->parent()->parent(), watched.lock());
  frame.reset();
  EXPECT_TRUE(watched.expired());
}

TEST_F(Editing, AConnectedFrameOutlivesItsBody) {
  const XORef top = getObject(parseFile(kExample), "subsystem");
  // Storing the list's own bodies replaces them with clones. The joint is not touched, so it still
  // holds the old frame, whose body is gone and whose parent is therefore null.
  setProperty(top, "bodies", getObjects(top, "bodies"));
  const XORef orphan = targetOf(top, "follower");
  EXPECT_NE(orphan, firstFrameOf(top));
  EXPECT_EQ(getText(orphan, "name"), "CS1");
  EXPECT_EQ(orphan->parent(), nullptr);
}

}  // namespace
}  // namespace test
