// Coordinate systems that are defined relative to one another, as the viewer is told of them.
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "mechanical/messages/messages.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using namespace mech;
using host::Json;
using testing::DoubleNear;
using testing::HasSubstr;
using testing::Pointwise;

// Treats matrix[i] as row i.
Vec times(const Tensor& matrix, const Vec& v) {
  Vec product{};
  for (int i = 0; i < 3; ++i) {
    product[i] = matrix[i][0] * v[0] + matrix[i][1] * v[1] + matrix[i][2] * v[2];
  }
  return product;
}

/// A frame's place in World.
struct Pose {
  Vec origin{};
  Tensor axes = {kX, kY, kZ};  ///< the images of x, y and z

  // The axes are stored as images, which are the columns of the rotation, so they are transposed
  // into rows before multiplying. With axes {y, -x, z}, rotating x gives y.
  Vec rotate(const Vec& v) const {
    return times({{{axes[0][0], axes[1][0], axes[2][0]},
                   {axes[0][1], axes[1][1], axes[2][1]},
                   {axes[0][2], axes[1][2], axes[2][2]}}},
                 v);
  }
};

/// By "frame@body".
using Poses = std::map<std::string, Pose>;

// Loads and updates the diagram with its display switched on, and rebuilds each pose from the
// "addblock" lines sent to the viewer. The transcript is created before the update because the
// update does the drawing.
Poses posesShownOf(const Diagram& diagram) {
  const auto model = diagram.load();
  model->setSwitch("VisOnUpdateDiagram", true);
  const Transcript viewer(*model);
  model->update();

  Poses poses;
  for (const Json& line : viewer.linesOf("addblock")) {
    for (const Json& frame : line["Body"]["Frames"]) {
      const std::vector<double> t = frame["T"];
      // Drops the two characters of the model prefix, so "m/A" becomes "A" and the key reads like
      // "In@A".
      const std::string body = line["Body"]["Name"].get<std::string>().substr(2);
      poses[frame["Name"].get<std::string>() + "@" + body] = {
          frame["Pos"], {{{t[0], t[1], t[2]}, {t[3], t[4], t[5]}, {t[6], t[7], t[8]}}}};
    }
  }
  return poses;
}

/// Gives a record the rotation Rx(a) Rz(b) in one of four forms, and returns its matrix.
Tensor setOrientation(Json& record, int form, double a, double b) {
  using std::cos;
  using std::sin;
  // Written by rows, as the "3x3 Transform" form expects it.
  const Tensor matrix = {
      {{cos(b), -sin(b), 0}, {cos(a) * sin(b), cos(a) * cos(b), -sin(a)}, {sin(a) * sin(b), sin(a) * cos(b), cos(a)}}};
  const double degree = std::numbers::pi / 180;
  // A zero angle reduces both Euler sequences to the same product: the middle angle of X-Y-Z, the
  // first of Z-X-Z. Only the first form is in degrees. The quaternion has its scalar part last, so
  // a = 0 and b = 90 degrees give about (0, 0, 0.707, 0.707).
  const Json forms[] = {
      {{"OrientationType", "Euler X-Y-Z"}, {"OrientationUnits", "deg"}, {"Orientation", {a / degree, 0, b / degree}}},
      {{"OrientationType", "Euler Z-X-Z"}, {"OrientationUnits", "rad"}, {"Orientation", {0, a, b}}},
      {{"OrientationType", "3x3 Transform"}, {"Orientation", matrix}},
      {{"OrientationType", "Quaternion"},
       {"Orientation",
        {sin(a / 2) * cos(b / 2), -sin(a / 2) * sin(b / 2), cos(a / 2) * sin(b / 2), cos(a / 2) * cos(b / 2)}}},
  };
  // Merges the orientation keys into the record and leaves the name and position that are already
  // there.
  record.update(forms[form]);
  return matrix;
}

/// A random record that refers to any of `references`, and the pose that it defines.
std::pair<Json, Pose> randomFrame(std::mt19937& random, const std::string& name, const Poses& references) {
  std::uniform_real_distribution<double> value(-2, 2);
  Json record = {{"Name", name}};
  // Writes the chosen name into the record and returns the matching pose, so the input and the
  // expected result come from the same draw. The references must not be empty, because the draw is
  // taken modulo their number.
  const auto pick = [&](const char* field) -> const Pose& {
    const auto reference = std::next(references.begin(), static_cast<int>(random() % references.size()));
    record[field] = reference->first;
    return reference->second;
  };

  const Vec position{value(random), value(random), value(random)};
  const bool inInches = random() % 2 == 0;
  record.update({{"Position", position}, {"PositionUnits", inInches ? "in" : "m"}});
  // The two position fields play different parts: PositionReference supplies the point to start
  // from, while PositionOrigin supplies only the axes along which the offset is measured.
  Pose pose{pick("PositionReference").origin};
  const Vec offset = pick("PositionOrigin").rotate(position);

  const Tensor rotation = setOrientation(record, static_cast<int>(random() % 4), value(random), value(random));
  const Pose& start = pick("OrientationFrame");
  for (int i = 0; i < 3; ++i) {
    // The offset is still in the record's own unit here. An inch is exactly 0.0254 m.
    pose.origin[i] += offset[i] * (inInches ? 0.0254 : 1);
    // The image of each unit axis goes through the frame's own rotation first and then through
    // that of its orientation frame.
    pose.axes[i] = start.rotate(times(rotation, Pose().axes[i]));
  }
  return {record, pose};
}

TEST(Frames, RandomReferencesResolveInAnyOrder) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 20; ++trial) {
    Diagram d;
    Poses expected;
    // The ground port that the first joint hangs from, unrotated.
    Pose adjoining{{1, 2, 3}};
    std::string inboardPort = d.port(kGround, adjoining.origin);
    for (const std::string body : {"A", "B", "C"}) {
      // Each frame may refer to those that were drawn before it, wherever the dialog lists them.
      Texts names = {"CG", "In", "Out", "P", "Q"};
      // The shuffled order decides who may refer to whom, while the records are always listed as
      // CG, In, Out, P, Q below. A frame can therefore depend on one listed after it, yet never on
      // itself in a circle.
      std::ranges::shuffle(names, random);
      Poses defined = {{"world", {}}};
      std::map<std::string, Json> records;
      for (const std::string& name : names) {
        Poses references = defined;
        // Only In is attached to the body before it, so only In sees that body's Out as its
        // adjoining frame. For CG, P and Q the expected adjoining frame is World.
        references["Adjoining"] = name == "In" ? adjoining : Pose();
        // Out is where the next body's joint attaches. Its adjoining frame would be the next In,
        // which may itself depend on Out, so Out is not offered this reference.
        references.erase(name == "Out" ? "Adjoining" : "");
        // The references are a copy made before this entry is created, so a frame cannot pick
        // itself.
        std::tie(records[name], defined[name]) = randomFrame(random, name, references);
        expected[name + "@" + body] = defined[name];
      }
      d.block(body, "Body",
              R"("CG": [)" + records["CG"].dump() + R"(], "WorkingFrames": )" +
                  Json::array({records["In"], records["Out"], records["P"], records["Q"]}).dump());
      // The joint ties the previous Out, or the ground at first, to this body's In. This makes Out
      // the adjoining frame that In was computed with.
      d.block("J" + body, "Joint").connect(inboardPort, "J" + body + ".B").connect("J" + body + ".F", body + ".In");
      inboardPort = body + ".Out";
      adjoining = defined["Out"];
    }

    // Looking poses up with at() makes a frame that the viewer was not told of fail the test.
    // Extra frames are ignored.
    const Poses shown = posesShownOf(d);
    for (const auto& [name, pose] : expected) {
      SCOPED_TRACE(name + " of trial " + std::to_string(trial));
      EXPECT_THAT(shown.at(name).origin, Pointwise(DoubleNear(1e-12), pose.origin));
      for (int i = 0; i < 3; ++i) {
        EXPECT_THAT(shown.at(name).axes[i], Pointwise(DoubleNear(1e-12), pose.axes[i]));
      }
    }
  }
}

/// "Tail" leads into the cycle of "A" and "B".
constexpr char kCycle[] = R"({"Name": "Tail", "Position": [0, 0, 4], "PositionReference": "A"},
                             {"Name": "A", "Position": [1, 0, 0], "PositionReference": "B"},
                             {"Name": "B", "Position": [0, 2, 0], "PositionReference": "A"})";

// Each case replaces the working frames of Rod in a working pendulum, and has to give exactly one
// error.
TEST(Frames, BadDefinitionsAreRefused) {
  const struct {
    // One or more JSON objects separated by commas. The enclosing brackets are added when the case
    // is run.
    std::string frames;
    MessageId message;
    std::string text;
  } cases[] = {
      {R"({"Name": "CS1", "OrientationFrame": "cg"})", MC_UnknownCsys, "system cg@Rod,"},
      {R"({"Name": "CS1", "PositionReference": "CG@Nobody"})", MC_UnknownCsys, "system CG@Nobody,"},
      {R"({"Name": "CS1", "PositionOrigin": "@CG@@Rod"})", MC_NonlocalReferences,
       "names:  \n   CS1 on Rod references CG@Rod.\n Explicit"},
      {R"({"Name": "CS1"}, )" + std::string(kCycle), MC_CyclicalDependencyInCsysDefinition, "systems A@Rod, B@Rod on"},
      {R"({"Name": "CS1", "Position": [1, 2]})", MC_InvalidWFPosition, "system CS1 has"},
      {R"({"Name": "CS1", "OrientationType": "Quaternion"})", MC_InvalidNByOrientation,
       "system Quaternion must evaluate to a real vector of length 4"},
      {R"({"Name": "CS1", "OrientationType": "3x3 Transform"})", MC_InvalidMByNOrientation, "size 3-by-3"},
  };
  for (const auto& [frames, message, text] : cases) {
    SCOPED_TRACE(frames);
    const std::vector<WBError> errors = compileErrors(pendulum().set("Rod", R"("WorkingFrames": [)" + frames + "]"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].messageId, message);
    // The texts pin down details. "cg" does not match CG, "@CG@@Rod" is read as CG@Rod, and the
    // cycle is reported as A and B without Tail, which leads into it but is not part of it.
    EXPECT_THAT(errors[0].message, HasSubstr(text));
    // References across bodies are collected in one message that blames no block; the other errors
    // blame Rod.
    EXPECT_EQ(errors[0].blocks, message == MC_NonlocalReferences ? Texts() : Texts{"m/Rod"});
  }
}

TEST(Frames, AnExplicitReferenceToTheAdjoiningFrameGetsAHint) {
  Diagram d = pendulum().body("Bob", 1, diagonal(1, 1, 1), {}).block("Pin", "Joint");
  // The port drawn on Rod becomes CS2 there and the one on Bob becomes CS1. Across the joint Pin
  // they adjoin each other, so the explicit name points at the very frame that ADJOINING would
  // give.
  d.connect(d.port("Rod", kX), "Pin.B").connect("Pin.F", d.port("Bob", {}, R"("PositionReference": "CS2@Rod")"));
  EXPECT_THAT(compileErrors(d).at(0).message,
              HasSubstr("CS1 on Bob references CS2@Rod,\n   which is the same as ADJOINING in this case."));
}

// A body that belongs to no machine is drawn although its references are bad, whereas the same
// cycle is refused within a machine. Each frame whose reference cannot be resolved is placed from
// World.
TEST(Frames, ALoneBodyFallsBackOnWorld) {
  const std::string others = R"({"Name": "Lost", "Position": [5, 0, 0], "PositionReference": "Nowhere"},
                                {"Name": "Named", "Position": [0, 0, 1], "PositionReference": "B@Draft"})";
  const Poses poses =
      posesShownOf(Diagram().block("Draft", "Body", R"("WorkingFrames": [)" + others + "," + kCycle + "]"));
  // Both members of the cycle are placed from World, and neither is placed from the other. Tail
  // then resolves normally from A, (1, 0, 0) + (0, 0, 4), and Named from B, (0, 2, 0) + (0, 0, 1).
  EXPECT_EQ(poses.at("A@Draft").origin, (Vec{1, 0, 0}));
  EXPECT_EQ(poses.at("B@Draft").origin, (Vec{0, 2, 0}));
  EXPECT_EQ(poses.at("Tail@Draft").origin, (Vec{1, 0, 4}));
  EXPECT_EQ(poses.at("Lost@Draft").origin, (Vec{5, 0, 0}));
  EXPECT_EQ(poses.at("Named@Draft").origin, (Vec{0, 2, 1}));
}

// Every position hangs on the previous body's, so the tree and the chain of references are both as deep as can be.
TEST(Frames, AVeryLongChainNeedsNoDeepStack) {
  // Enough links that handling them with one nested call per link would risk exhausting the stack.
  constexpr int kLinks = 10000;
  const auto model = Diagram().load();
  model->addBlock("Ground", R"({"ClassName": "Ground"})");
  model->connect("Machine", "Ground");
  std::string port = "Ground";
  for (int i = 0; i < kLinks; ++i) {
    const std::string link = "Link" + std::to_string(i);
    // In coincides with the previous link's Out, and Out lies one unit further along x, so link i
    // starts at x = i.
    model->addBlock(link, R"({"ClassName": "Body", "WorkingFrames": [
        {"Name": "In", "Position": [0, 0, 0], "PositionReference": "ADJOINING"},
        {"Name": "Out", "Position": [1, 0, 0], "PositionReference": "In"}]})");
    model->addBlock(link + "Joint", R"({"ClassName": "Joint"})");
    model->connect(port, link + "Joint.B");
    model->connect(link + "Joint.F", link + ".In");
    port = link + ".Out";
  }
  model->update();

  const Branch& chain = *mechanismOf(*model).branch[0];
  ASSERT_EQ(chain.njoints, kLinks);
  // Joints are stored outermost first, so joint[0] belongs to the last link, at x = 9999. Sums of
  // small whole numbers are exact in a double, which allows an exact comparison.
  EXPECT_EQ(chain.joint[0]->pos_0->real[0], kLinks - 1);
}

}  // namespace
}  // namespace test
