// Writes models for tests.
//
//   test::Diagram d;
//   d.body("Rod", 1, test::diagonal(0.01, 0.1, 0.1), {0.5, 0, 0})
//       .joint("Hinge", test::kGround, "Rod", {0, 0, 0}, {test::revolute("R1", test::kZ)})
//       .senseJoint("Swing", "Hinge", "R1", {"Angle", "ArcVelocity"})
//       .set("Rod", R"("MassUnits": "g")");
//   const test::Table table = test::simulate(d);
//
// Points and axes are in World. Wherever `members` is taken, it is the text between the braces of a JSON object.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/diagram/model.h"

namespace test {

using Vec = std::array<double, 3>;
using Tensor = std::array<Vec, 3>;
using Texts = std::vector<std::string>;

inline constexpr Vec kX{1, 0, 0};
inline constexpr Vec kY{0, 1, 0};
inline constexpr Vec kZ{0, 0, 1};

/// In place of a body's name: a new ground block ("Ground1", "Ground2", ...) at the point.
inline const std::string kGround;

constexpr Tensor diagonal(double x, double y, double z) { return {{{x, 0, 0}, {0, y, 0}, {0, 0, z}}}; }

/// As JSON, exactly.
std::string json(double number);
std::string json(const Vec& vector);

struct Primitive {
  std::string name;
  std::string type;
  Vec axis{};
  std::string frame = "World";
};

inline Primitive revolute(const std::string& name, const Vec& axis) { return {name, "revolute", axis}; }
inline Primitive prismatic(const std::string& name, const Vec& axis) { return {name, "prismatic", axis}; }
inline Primitive spherical(const std::string& name = "S") { return {name, "spherical"}; }
inline Primitive weld() { return {"W", "weld"}; }

/// The member "PrimitiveProps", for an edge whose two ends lie apart.
std::string primitives(const std::vector<Primitive>& list);

/// It starts with the environment block "Machine", which joins the first ground, and runs for one second with dopri5
/// at tolerances of 1e-10, writing a row every 0.1 s.
class Diagram {
 public:
  explicit Diagram(const std::string& name = "m");
  Diagram(const Diagram& other);
  Diagram& operator=(const Diagram& other);
  ~Diagram();

  // These add to, or overwrite, what is there.
  Diagram& solver(const std::string& members);
  Diagram& settings(const std::string& members);
  Diagram& set(const std::string& block, const std::string& members);
  Diagram& environment(const std::string& members) { return set("Machine", members); }

  Diagram& block(const std::string& name, const std::string& className, const std::string& members = "");
  Diagram& connect(const std::string& port, const std::string& otherPort);
  /// Removes the block and its connections.
  Diagram& remove(const std::string& block);

  Diagram& body(const std::string& name, double mass, const Tensor& inertia, const Vec& centre);
  /// Adds a coordinate system ("CS1", "CS2", ...) to the body, or a ground, and gives the name of its port.
  std::string port(const std::string& body, const Vec& point, const std::string& frameMembers = "");

  /// A joint or constraint of any class.
  Diagram& edge(const std::string& name, const std::string& className, const std::string& base,
                const std::string& follower, const Vec& basePoint, const Vec& followerPoint,
                const std::string& members = "");
  /// A block of the class "Joint", unless `members` give another "ClassName".
  Diagram& joint(const std::string& name, const std::string& base, const std::string& follower, const Vec& point,
                 const std::vector<Primitive>& list, const std::string& members = "");

  /// A block with one port, joined to `port`.
  Diagram& attach(const std::string& name, const std::string& className, const std::string& port,
                  const std::string& members = "");
  Diagram& senseBody(const std::string& name, const std::string& body, const Vec& point, const Texts& outputs,
                     const std::string& members = "");
  Diagram& senseJoint(const std::string& name, const std::string& joint, const std::string& primitive,
                      const Texts& outputs, const std::string& members = "");
  /// `style` is "force" or "motion"; `signal` holds expressions.
  Diagram& actuate(const std::string& name, const std::string& joint, const std::string& primitive,
                   const std::string& style, const Texts& signal);
  /// An initial condition.
  Diagram& start(const std::string& name, const std::string& joint, const std::string& primitive, double position,
                 double velocity);

  /// The model file.
  std::string text() const;
  std::unique_ptr<host::Model> load() const { return host::Model::fromText(text()); }

 private:
  host::Json& blockObject(const std::string& name);
  Diagram& switchOn(const std::string& block, const Texts& switches);

  std::unique_ptr<host::Json> document_;
  int groundCount_ = 0;
};

/// The rod "Rod" (1 kg, 1 m, level along x) on the hinge "Hinge" about z, with the sensor "Swing" for its angle and
/// angular velocity. Its moment of inertia about the hinge is 1/3.
Diagram pendulum(const std::string& name = "m");
/// A chain of links on hinges about z, "B0" to "B(links - 1)", long enough where it is long that its compile takes a
/// while.
Diagram longChain(int links);

}  // namespace test
