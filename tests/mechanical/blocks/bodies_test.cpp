/*
 * Compiles small machines and checks the records made for bodies, their sensors and actuators,
 * grounds and the machine environment. Diagrams are given in mixed units and turned frames, and
 * the expected values are in SI units and in the axes the engine reads. Most of the work goes
 * through Compiled, which loads and updates a model; the test of a ground's links instead calls
 * the domain callbacks by hand, so that it can reorder the network between finding it and
 * compiling it.
 */
#include <numerion/xo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/diagram/domain.h"
#include "host/diagram/model.h"
#include "host/diagram/networks.h"
#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Adds the inertia of a point mass about the origin.
void addPointMass(Tensor& inertia, double mass, const Vec& point) {
  // Each entry is m (|r|^2 d_ij - r_i r_j), where d_ij is 1 on the diagonal and 0 elsewhere. Calls
  // add up, so the tensor has to start at zero.
  const double square = point[0] * point[0] + point[1] * point[1] + point[2] * point[2];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      inertia[i][j] += mass * ((i == j ? square : 0) - point[i] * point[j]);
    }
  }
}

TEST(Body, InertiaAboutTheJointEqualsThatOfItsPointMasses) {
  // Three masses of 500 g about their centre, in centimetres, in a frame that is turned by 30 degrees about z.
  const std::vector<Vec> cloud{{10, 20, -5}, {-30, 5, 15}, {20, -25, -10}};
  // The three points sum to zero on each axis, so their centre of mass is the origin of their own
  // frame. That is what lets `centre` serve as the body's centre of gravity.
  const Vec centre{0.4, -0.2, 0.7};
  const Vec hinge{0.1, 0.3, -0.2};
  const double cosine = std::cos(std::numbers::pi / 6);

  Tensor typed{};
  Tensor expected{};
  // The same masses are summed twice: in g and cm about their centre in the body's frame, as the
  // diagram states them, and in kg and m about the hinge in world axes, as the engine should hold
  // them. In the second sum the first 0.5 is the mass in kg, while the 0.5 in the coordinates is
  // the sine of 30 degrees.
  for (const Vec& point : cloud) {
    addPointMass(typed, 500, point);
    addPointMass(
        expected, 0.5,
        {centre[0] - hinge[0] + (cosine * point[0] - 0.5 * point[1]) / 100,
         centre[1] - hinge[1] + (0.5 * point[0] + cosine * point[1]) / 100, centre[2] - hinge[2] + point[2] / 100});
  }

  const Compiled machine(Diagram()
                             .body("Cloud", 1500, typed, centre)
                             .set("Cloud", R"("MassUnits": "g", "InertiaUnits": "g*cm^2",
                           "CG": [{"Position": [40, -20, 70], "PositionUnits": "cm", "Orientation": [0, 0, 30]}])")
                             .joint("Hinge", kGround, "Cloud", hinge, {revolute("R1", kZ)}));
  const BodyEngine& body = machine.body("Cloud");
  EXPECT_THAT(valuesOf(body.mass), near({1.5}));
  // Centre minus hinge: 0.4 - 0.1, -0.2 - 0.3 and 0.7 + 0.2.
  EXPECT_THAT(valuesOf(body.pos_0), near({0.3, -0.5, 0.9}));
  for (int i = 0; i < 9; ++i) {
    // The record is stored by columns, so i = 1 is row 1 of column 0.
    EXPECT_NEAR(body.J_0->real[i], expected[i % 3][i / 3], 1e-12) << i;
  }
}

TEST(Body, SensorsAreListedNewestFirstWithTheAxesThatTheyNeed) {
  // "World" is attached first and "Local" second, so the two entries of "Local" lead the list.
  // Both sit on ports turned by a quarter, which makes it visible which entries carry axes.
  Diagram diagram = mounted({spherical()});
  diagram.attach("World", "BodySensor", diagram.port("Ball", {1, 0, 0}, kQuarterTurn),
                 R"("CoordPosition": true, "Pose": true, "CoordPositionUnits": "cm")");
  diagram.attach("Local", "BodySensor", diagram.port("Ball", {0, 2, 0}, kQuarterTurn),
                 R"("ArcAcceleration": true, "Pose": true, "ReferenceFrame": "Local")");
  const Compiled machine(diagram);

  const BodySensor& sensor = *machine.body("Ball").sensor;
  ASSERT_THAT(listOf(sensor.sensorType, sensor.n),
              ElementsAre(SENSE_ANGULAR_ACCELERATION, SENSE_ORIENTATION, SENSE_POSITION, SENSE_ORIENTATION));
  // Only the position is asked for in cm, so only its entry turns metres into 100 units.
  EXPECT_THAT(listOf(sensor.outputScaling, sensor.n), near({1, 1, 100, 1}));
  EXPECT_THAT(valuesOf(sensor.pos_0[0]), near({0, 2, 0}));
  EXPECT_THAT(valuesOf(sensor.pos_0[2]), near({1, 0, 0}));
  EXPECT_THAT(valuesOf(sensor.T[0]), near(kQuarterTurnMatrix));
  // The orientation in the local frame and the position in world axes need no rotation, and their
  // axes stay unset.
  EXPECT_EQ(sensor.T[1]->real, nullptr);
  EXPECT_EQ(sensor.T[2]->real, nullptr);
  EXPECT_THAT(valuesOf(sensor.T[3]), near(kQuarterTurnMatrix));

  const MachineData& data = *machine.mechanism().data;
  // One position of 3 values and two orientation matrices of 9 share the first output block; the
  // angular acceleration has the second to itself.
  EXPECT_EQ(data.numBlock1Outputs, 3 + 9 + 9);
  EXPECT_EQ(data.numBlock2Outputs, 3);
  EXPECT_TRUE(data.haveAccelerationSensors);
  EXPECT_FALSE(data.haveVelocitySensors);
}

TEST(Body, LoadsAreListedNewestFirstAndAddedMassesOldestFirst) {
  // Two loads and two added masses are attached in turn, "Fuel", "Push", "Ice", "Twist", so that
  // the order of each list can be told from the order of attachment.
  Diagram diagram = mounted({spherical()});
  diagram.attach("Fuel", "BodyActuatorMassInertia", "Ball.CG",
                 R"("Mass": true, "Inertia": true, "MassUnits": "g", "InertiaUnits": "g*cm^2")");
  diagram.attach(
      "Push", "BodyActuatorForceTorque", diagram.port("Ball", {0, 0.5, 0}, kQuarterTurn),
      R"("Force": true, "Torque": true, "ForceUnits": "dyn", "TorqueUnits": "dyn*cm", "ReferenceFrame": "Local")");
  diagram.attach("Ice", "BodyActuatorMassInertia", "Ball.CG", R"("Inertia": true)");
  diagram.attach("Twist", "BodyActuatorForceTorque", "Ball.CG", R"("Torque": true)");
  const Compiled machine(diagram);

  const BodyActuator& loads = *machine.body("Ball").input;
  ASSERT_THAT(listOf(loads.actuatorType, loads.n), ElementsAre(ACTUATE_TORQUE, ACTUATE_FORCE_AND_TORQUE));
  // "Twist" acts in world axes and has no rotation; "Push" is local to a turned port and has one.
  EXPECT_THAT(valuesOf(loads.T[0]), IsEmpty());
  EXPECT_THAT(valuesOf(loads.T[1]), near(kQuarterTurnMatrix));
  EXPECT_THAT(valuesOf(loads.pos_0[1]), near({0, 0.5, 0}));
  // Torque comes before force: 1 dyn*cm is 1e-7 N*m and 1 dyn is 1e-5 N. Together they make the 6
  // inputs checked next.
  EXPECT_THAT(valuesOf(loads.inputScaling[1]), near({1e-7, 1e-5}));
  EXPECT_EQ(loads.force[0]->n, 6);

  const BodyActuator& masses = *machine.body("Ball").massinertia;
  ASSERT_THAT(listOf(masses.actuatorType, masses.n), ElementsAre(ACTUATE_MASS_AND_INERTIA, ACTUATE_INERTIA));
  EXPECT_THAT(valuesOf(masses.inputScaling[0]), near({1e-3, 1e-7}));
  EXPECT_EQ(masses.force[1]->n, 10);
  // "Fuel" takes 1 mass and 9 inertia values, "Push" 6, "Ice" 9 and "Twist" 3.
  EXPECT_EQ(machine.mechanism().data->numBlock2Inputs, 10 + 6 + 9 + 3);
}

TEST(Ground, PlacesItsJointInItsOwnUnits) {
  const Compiled machine(pendulum().set(
      "Ground1", R"("CoordPosition": [100, 200, 300], "CoordPositionUnits": "cm", "StateVectorMgrId": -5)"));
  EXPECT_THAT(valuesOf(machine.joint("Hinge").pos_0), near({1, 2, 3}));
}

TEST(Ground, ShowsItsFrameAtTheJointWhicheverLinkComesFirst) {
  const auto model = pendulum().load();
  // No model update runs in this test, so the parameters are evaluated here before the network is
  // compiled.
  for (const auto& block : model->blocks()) {
    block->evaluateParameters();
  }
  const std::vector<std::unique_ptr<host::Network>> networks = host::findNetworks(*model);
  ASSERT_EQ(networks.size(), 1);

  // The ground's chain names the joint, then the environment block. Let it name them the other way round.
  host::Network& network = *networks[0];
  const auto item = std::ranges::find(network.items, &model->block("Ground1"),
                                      [](const QVListItem& entry) { return entry.head->block; });
  ASSERT_NE(item, network.items.end());
  // An item points at its first connection inside the network's chains. The difference to the
  // start of that array gives its index, and from it an iterator whose neighbours can be reached.
  const auto chain = network.chains.begin() + (item->head - network.chains.data());
  QVConnection& toJoint = chain[1];
  QVConnection& toEnvironment = chain[2];
  // The relinking below relies on this layout, so a different one stops the test here.
  ASSERT_EQ(toJoint.block, &model->block("Hinge"));
  ASSERT_EQ(toEnvironment.block, &model->block("Machine"));
  // Only the links change: entry 0 now leads to 2, then to 1, where the chain ends. The entries
  // keep their places in the array.
  chain->next = &toEnvironment;
  toEnvironment.next = &toJoint;
  toJoint.next = nullptr;

  const DomainCallbacks& domain = host::mechanicalDomain().callbacks;
  const char* name = model->fullName().c_str();
  // The callbacks are called in the order of a full compile: begin, the machine itself, finish,
  // end. Each has to come back without errors.
  EXPECT_TRUE(host::callDomain(domain.beginCompile, name).empty());
  const std::vector<WBError> errors = host::callDomain(domain.compileMachine, &network.data);
  // The message is evaluated only when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front().message;
  EXPECT_TRUE(host::callDomain(domain.finishCompile, name).empty());
  EXPECT_TRUE(host::callDomain(domain.endCompile, name).empty());
}

TEST(Environment, SavedSettingsServeAMachineWithoutTheBlock) {
  const Console console;
  const auto model = pendulum().remove("Machine").load();
  // The settings are stored before the first update, because that is when the machine is compiled
  // from them.
  const XOInterface& saved = *model->machineEnvironment();
  saved.set("ConstraintSolverType", nyCreateString("Tolerancing").get());
  saved.set("ConstraintAbsTolerance", nyCreateDoubleScalar(0.25).get());
  saved.set("UseRobustSingularityHandling", nyCreateString("on").get());
  saved.set("StatePerturbationType", nyCreateString("Fixed").get());
  model->update();

  const MachineData& data = *mechanismOf(*model).data;
  EXPECT_EQ(data.solve, SOLVER_TOLERANCING);
  EXPECT_EQ(data.aTol, 0.25);
  // The relative tolerance was not set above, so this is the value it has by default.
  EXPECT_EQ(data.rTol, 1e-4);
  EXPECT_TRUE(data.detectSingularities);
  EXPECT_TRUE(data.linFixedPerturbation);
}

}  // namespace
}  // namespace test
