/*
 * Builds a model file in memory as one JSON document, which tests extend through chained calls and
 * then turn into text. Calls that take `members` parse them as the inside of a JSON object and
 * merge them over what is there, so a later call wins over an earlier one. The higher-level calls
 * come down to `block`, `set`, `connect` and `port`, which edit the document's "blocks" and
 * "connections". A block must exist before it is changed or given a port, while `connect` does not
 * check its names.
 */
#include "tests/support/diagram.h"

#include <nlohmann/json.hpp>

namespace test {
namespace {

using host::Json;

Json object(const std::string& members) { return host::parseJson('{' + members + '}', "members"); }

}  // namespace

std::string json(double number) { return Json(number).dump(); }

// Numbers are written with the digits needed to read back the same double, so 1.0 / 12 survives
// the trip through text. JSON has no NaN or infinity; the library writes these as null.
std::string json(const Vec& vector) { return Json(vector).dump(); }

// The result has no braces around it, so it can be passed as `members` or joined to other members
// with a comma.
std::string primitives(const std::vector<Primitive>& list) {
  Json records = Json::array();
  for (const auto& [name, type, axis, frame] : list) {
    records.push_back({{"Name", name}, {"Type", type}, {"ReferenceFrame", frame}, {"Axis", axis}});
  }
  return R"("PrimitiveProps": )" + records.dump();
}

// The skeleton must stand before `block` runs, since that writes into "blocks". The name is
// assigned as a value and not pasted into the text, so quotes in it are escaped.
Diagram::Diagram(const std::string& name)
    : document_(std::make_unique<Json>(object(R"(
    "solver": {"stop": 1, "output_step": 0.1, "rel_tol": 1e-10, "abs_tol": 1e-10},
    "settings": {}, "blocks": {}, "connections": [])"))) {
  (*document_)["name"] = name;
  block("Machine", "Environment", R"("ConstraintRelTolerance": 1e-10, "ConstraintAbsTolerance": 1e-10)");
}

// Copies the document itself, so that the two diagrams can grow apart. The count goes along: a
// copy of a diagram with "Ground1" names its next ground "Ground2" and does not overwrite the
// first.
Diagram::Diagram(const Diagram& other)
    : document_(std::make_unique<Json>(*other.document_)), groundCount_(other.groundCount_) {}

// A declared copy constructor means that there is no implicit move, so temporaries are copied too
// and `document_` is not left null.
Diagram& Diagram::operator=(const Diagram& other) {
  *document_ = *other.document_;
  groundCount_ = other.groundCount_;
  return *this;
}

// Defined where the JSON header is included, as unique_ptr needs the complete type to delete it.
Diagram::~Diagram() = default;

// The merge is shallow: {"stop": 2} leaves "output_step" at 0.1, but a member that is itself an
// object is replaced whole.
Diagram& Diagram::solver(const std::string& members) {
  (*document_)["solver"].update(object(members));
  return *this;
}

Diagram& Diagram::settings(const std::string& members) {
  (*document_)["settings"].update(object(members));
  return *this;
}

Diagram& Diagram::set(const std::string& block, const std::string& members) {
  blockObject(block).update(object(members));
  return *this;
}

// Starts the block afresh: one of the same name loses its members but keeps its connections. As
// `members` are merged last, a "ClassName" in them replaces `className`.
Diagram& Diagram::block(const std::string& name, const std::string& className, const std::string& members) {
  (*document_)["blocks"][name] = {{"ClassName", className}};
  return set(name, members);
}

// `Json::array` is spelled out because a braced pair that starts with a string can be taken for an
// object's member.
Diagram& Diagram::connect(const std::string& port, const std::string& otherPort) {
  (*document_)["connections"].push_back(Json::array({port, otherPort}));
  return *this;
}

Diagram& Diagram::remove(const std::string& block) {
  (*document_)["blocks"].erase(block);
  // Compares the part before the dot, or the whole text where there is none. Removing "Rod" thus
  // drops "Rod.CS1" but keeps "Rod2.CS1", and "Ground1" matches itself.
  const auto isOn = [&](const std::string& port) { return port.substr(0, port.find('.')) == block; };
  std::erase_if((*document_)["connections"].get_ref<Json::array_t&>(),
                [&](const Json& pair) { return isOn(pair[0]) || isOn(pair[1]); });
  return *this;
}

// "WorkingFrames" starts as an empty list, to which `port` appends.
Diagram& Diagram::body(const std::string& name, double mass, const Tensor& inertia, const Vec& centre) {
  return block(name, "Body",
               R"("Mass": )" + json(mass) + R"(, "Inertia": )" + Json(inertia).dump() +
                   R"(, "CG": [{"Name": "CG", "Position": )" + json(centre) + R"(}], "WorkingFrames": [])");
}

// Each call makes a new ground or frame, even at a point used before. Only the first ground is
// joined to "Machine", and only if that block has not been removed.
std::string Diagram::port(const std::string& body, const Vec& point, const std::string& frameMembers) {
  if (body == kGround) {
    std::string ground = "Ground" + std::to_string(++groundCount_);
    block(ground, "Ground", R"("CoordPosition": )" + json(point));
    if (groundCount_ == 1 && (*document_)["blocks"].contains("Machine")) {
      connect("Machine", ground);
    }
    return ground;
  }
  Json& frames = blockObject(body)["WorkingFrames"];
  // Numbered from the frames already there: with one frame on "Rod", the next is "CS2" and its
  // port "Rod.CS2".
  const std::string frame = "CS" + std::to_string(frames.size() + 1);
  frames.push_back({{"Name", frame}, {"Position", point}});
  frames.back().update(object(frameMembers));
  // The name is read back, since `frameMembers` may have replaced it.
  return body + '.' + frames.back()["Name"].get<std::string>();
}

Diagram& Diagram::edge(const std::string& name, const std::string& className, const std::string& base,
                       const std::string& follower, const Vec& basePoint, const Vec& followerPoint,
                       const std::string& members) {
  // The base's port is made in an earlier statement than the follower's, which fixes how grounds
  // and frames are numbered.
  block(name, className, members);
  connect(port(base, basePoint), name + ".B");
  return connect(name + ".F", port(follower, followerPoint));
}

Diagram& Diagram::joint(const std::string& name, const std::string& base, const std::string& follower, const Vec& point,
                        const std::vector<Primitive>& list, const std::string& members) {
  // `members` are set after the primitives, so they can replace "PrimitiveProps" as well as the
  // class.
  return edge(name, "Joint", base, follower, point, point, primitives(list)).set(name, members);
}

Diagram& Diagram::attach(const std::string& name, const std::string& className, const std::string& port,
                         const std::string& members) {
  return block(name, className, members).connect(port, name);
}

Diagram& Diagram::senseBody(const std::string& name, const std::string& body, const Vec& point, const Texts& outputs,
                            const std::string& members) {
  return attach(name, "BodySensor", port(body, point), members).switchOn(name, outputs);
}

Diagram& Diagram::senseJoint(const std::string& name, const std::string& joint, const std::string& primitive,
                             const Texts& outputs, const std::string& members) {
  // Set after `members`, so the argument wins over a "Primitive" given there.
  attach(name, "JointSensor", joint, members).blockObject(name)["Primitive"] = primitive;
  return switchOn(name, outputs);
}

Diagram& Diagram::actuate(const std::string& name, const std::string& joint, const std::string& primitive,
                          const std::string& style, const Texts& signal) {
  attach(name, "JointActuator", joint);
  blockObject(name).update({{"Primitive", primitive}, {"ActuationStyle", style}, {"Signal", signal}});
  return *this;
}

Diagram& Diagram::start(const std::string& name, const std::string& joint, const std::string& primitive,
                        double position, double velocity) {
  // `attach` makes the block anew, so "InitialConditions" is null here and `push_back` turns it
  // into a list of one. Conditions for two primitives need blocks of two names.
  attach(name, "InitialCondition", joint);
  blockObject(name)["InitialConditions"].push_back(
      {{"PrimitiveName", primitive}, {"IsSet", true}, {"CoordPosition", position}, {"Velocity", velocity}});
  return *this;
}

std::string Diagram::text() const { return document_->dump(); }

// Throws for an unknown block, where `[]` would quietly add one.
Json& Diagram::blockObject(const std::string& name) { return (*document_)["blocks"].at(name); }

Diagram& Diagram::switchOn(const std::string& block, const Texts& switches) {
  for (const std::string& name : switches) {
    blockObject(block)[name] = true;
  }
  return *this;
}

// About the hinge, 1/12 + 1 * 0.5 * 0.5 = 1/3. The chain ends in a reference to the temporary,
// which is copied into the result before the temporary dies.
Diagram pendulum(const std::string& name) {
  return Diagram(name)
      .body("Rod", 1, diagonal(0.001, 1.0 / 12, 1.0 / 12), {0.5, 0, 0})
      .joint("Hinge", kGround, "Rod", {0, 0, 0}, {revolute("R1", kZ)})
      .senseJoint("Swing", "Hinge", "R1", {"Angle", "ArcVelocity"});
}

Diagram longChain(int links) {
  Diagram d;
  for (int i = 0; i < links; ++i) {
    const std::string body = "B" + std::to_string(i);
    // Link i reaches from x = i to i + 1, with its centre halfway: "B2" has its centre at 2.5 and
    // hangs on "B1" by "J2" at x = 2. The previous body must exist by then, as `port` adds a frame
    // to it.
    d.body(body, 1, diagonal(0.01, 0.1, 0.1), {i + 0.5, 0, 0})
        .joint("J" + std::to_string(i), i == 0 ? kGround : "B" + std::to_string(i - 1), body, {1.0 * i, 0, 0},
               {revolute("R1", kZ)});
  }
  return d;
}

}  // namespace test
