// From a network of blocks to a tree with cut loops.
#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>

#include "mechanical/messages/messages.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using namespace mech;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

// The name that the records give to the world, the body of the root branch.
const std::string kWorld = "PermeatingBody";

Diagram& addBody(Diagram& d, const std::string& name) { return d.body(name, 1, diagonal(1, 1, 1), {}); }

// All hinges turn about z, so the loops built from them are planar.
Diagram& addHinge(Diagram& d, const std::string& name, const std::string& base, const std::string& follower) {
  return d.joint(name, base, follower, {}, {revolute("R1", kZ)});
}

/// One loop of the hinges J1 to J4, through the world and the bodies A, B and C.
Diagram loop() {
  Diagram d;
  for (const char* body : {"A", "B", "C"}) {
    addBody(d, body);
  }
  addHinge(d, "J1", kGround, "A");
  addHinge(d, "J2", "A", "B");
  addHinge(d, "J3", "B", "C");
  return addHinge(d, "J4", "C", kGround);
}

// Lists the constraints in the order of the record. A cut joint and a constraint block such as a
// driver both appear here.
Texts cutBlocks(const Mechanism& mechanism) {
  Texts names;
  for (const Constraint* constraint : std::span(mechanism.constraint, mechanism.nconstraints)) {
    names.emplace_back(constraint->blockName);
  }
  return names;
}

/// The two bodies of each joint, by full name.
using Graph = std::map<std::string, std::multiset<std::string>>;

/// A connected graph with loops, parallel joints, joints from a body to itself, and grounds that carry several joints.
Graph addRandomGraph(Diagram& d, std::mt19937& random, int bodies, int loops) {
  // The bodies of a joint form a multiset, so it does not matter which is the base, and a joint
  // from a body to itself keeps both of its ends.
  Graph graph;
  Texts grounds;
  // Vertex 0 is the world. It gets a new ground block about half the time and otherwise any that
  // exists, so one ground may carry several joints. Other vertices get a new port on their body.
  const auto portOn = [&](int vertex) {
    if (vertex > 0) {
      return d.port("B" + std::to_string(vertex), {});
    }
    if (grounds.empty() || random() % 2 == 0) {
      grounds.push_back(d.port(kGround, {}));
    }
    return grounds[random() % grounds.size()];
  };
  const auto join = [&](int a, int b) {
    // Each call adds one entry to the graph, so its size yields a fresh number for the name.
    const std::string name = "J" + std::to_string(graph.size());
    // Swapping the ends at random makes base and follower independent of which body is nearer the
    // ground.
    if (random() % 2 == 0) {
      std::swap(a, b);
    }
    d.block(name, "Joint", primitives({random() % 3 == 0 ? spherical() : revolute("R1", kZ)}));
    d.connect(portOn(a), name + ".B").connect(name + ".F", portOn(b));
    for (const int vertex : {a, b}) {
      graph["m/" + name].insert(vertex == 0 ? kWorld : "m/B" + std::to_string(vertex));
    }
  };

  // Only the first body is sure to hang from a ground, so that all of them make one network.
  for (int body = 1; body <= bodies; ++body) {
    addBody(d, "B" + std::to_string(body));
    // Each body after the first is joined to an earlier one; body 4, for instance, to 1, 2 or 3.
    // The result is a tree that reaches every body. The first is handled apart, which also avoids
    // a division by zero.
    join(body == 1 ? 0 : 1 + random() % (body - 1), body);
  }
  for (int i = 0; i < loops; ++i) {
    // All bodies are connected by now, so each further joint closes exactly one loop. The second
    // end is always a body, hence no joint runs from ground to ground.
    join(random() % 3 == 0 ? 0 : 1 + random() % bodies, 1 + random() % bodies);
  }
  return graph;
}

// Checks the order that lets a pass over the array finish all children before their parent, and
// then the separate lists of leaf and trunk branches.
void expectChildrenBeforeParents(const Mechanism& mechanism) {
  const std::span<Branch*> branches(mechanism.branch, mechanism.nbranches);
  const Branch& root = *branches.back();
  // The root is its own predecessor, which is how a walk towards the world can tell that it has
  // arrived.
  EXPECT_EQ(root.pred, &root);
  EXPECT_EQ(root.njoints, 1);
  EXPECT_EQ(root.body[0]->blockName, kWorld);
  for (auto branch = branches.begin(); branch + 1 != branches.end(); ++branch) {
    // The search starts after the branch itself, so a predecessor that comes earlier in the array
    // fails.
    EXPECT_NE(std::find(branch + 1, branches.end(), (*branch)->pred), branches.end());
  }

  const Recursion& recursion = *mechanism.data->recurse;
  std::vector<Branch*> listed(recursion.leaf, recursion.leaf + recursion.nLeafBranches);
  int children = 0;
  for (int i = 0; i < recursion.nTrunkBranches; ++i) {
    listed.push_back(recursion.trunk[i]);
    for (const Branch* child : std::span(recursion.trunkConnectors[i]->branch, recursion.trunkConnectors[i]->n)) {
      EXPECT_EQ(child->pred, recursion.trunk[i]);
      ++children;
    }
  }
  // Leaves and trunks together must be all the branches, each exactly once.
  EXPECT_THAT(listed, UnorderedElementsAreArray(branches));
  // In a tree every branch except the root is the child of one other.
  EXPECT_EQ(children, mechanism.nbranches - 1);
}

/// The graph that the record describes: its tree, read off the branches, and its constraints.
Graph graphOf(const Mechanism& mechanism) {
  Graph graph;
  std::map<const Joint*, std::string> branchEnds;
  for (const Branch* branch : std::span(mechanism.branch, mechanism.nbranches)) {
    // The outermost joint identifies the end of a branch. The root is entered too, so that a
    // constraint may end at the world.
    branchEnds[branch->joint[0]] = branch->body[0]->blockName;
    // The root's own joint is skipped, because no block in the diagram stands for it.
    for (int i = 0; i < branch->njoints && branch->pred != branch; ++i) {
      // Bodies and joints run from the outside in. With three joints, body[0] hangs on body[1] and
      // body[1] on body[2], while body[2] hangs on the outermost body of the preceding branch.
      const bool isInnermost = i + 1 == branch->njoints;
      const Body* inboard = isInnermost ? branch->pred->body[0] : branch->body[i + 1];
      EXPECT_EQ(branch->body[i]->pred, inboard);
      EXPECT_EQ(branch->joint[i]->pred, isInnermost ? branch->pred->joint[0] : branch->joint[i + 1]);
      graph[branch->joint[i]->blockName] = {inboard->blockName, branch->body[i]->blockName};
    }
  }
  // A constraint can only name bodies at which a branch ends.
  for (const Constraint* cut : std::span(mechanism.constraint, mechanism.nconstraints)) {
    // Runs after all branch ends are known. A joint that ends no branch yields an empty name,
    // which makes the comparison with the drawn graph fail.
    graph[cut->blockName] = {branchEnds[cut->joint1], branchEnds[cut->joint2]};
  }
  return graph;
}

TEST(Topology, BranchesAndCutsReproduceRandomGraphs) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    Diagram d;
    // From 0 to 6 loops combined with 1 to 30 bodies. Every loop needs exactly one cut, so this is
    // also the expected number of constraints.
    const int loops = trial % 7;
    const Graph graph = addRandomGraph(d, random, 1 + trial / 2, loops);
    const auto model = d.load();
    model->update();

    const Mechanism& mechanism = mechanismOf(*model);
    EXPECT_EQ(mechanism.nconstraints, loops);
    EXPECT_EQ(graphOf(mechanism), graph);
    expectChildrenBeforeParents(mechanism);
  }
}

// The cases set one criterion against the next. A constraint block is cut before any joint, then a
// marked joint, then the one with the most states, and the oldest decides among equals. Giving J1
// a motion takes its states away, so the choice moves on to J2.
TEST(Topology, CutsTheLeastPreferredEdgeOfALoop) {
  const std::string ball = primitives({spherical()});
  const std::string marked = R"("CutJoint": true)";
  // A driver takes the place of J3 between the same bodies, while J2 carries the user's mark.
  Diagram driven = loop().remove("J3").set("J2", marked);
  driven.edge("J3", "DistanceDriver", "B", "C", {}, kX);
  const struct {
    const char* why;
    Diagram diagram;
    std::string cut;
  } cases[] = {
      {"the oldest of equals", loop(), "J1"},
      {"most states", loop().set("J3", ball), "J3"},
      {"a driven joint has no states", loop().actuate("Motor", "J1", "R1", "motion", {"0", "0", "0"}), "J2"},
      {"the user's mark beats states", loop().set("J3", ball).set("J4", marked), "J4"},
      {"the older of two marks", loop().set("J2", marked).set("J4", marked), "J2"},
      {"a constraint beats the mark", driven, "J3"},
  };
  for (const auto& [why, diagram, cut] : cases) {
    SCOPED_TRACE(why);
    const auto model = diagram.load();
    model->update();
    EXPECT_THAT(cutBlocks(mechanismOf(*model)), ElementsAre("m/" + cut));
  }
}

TEST(Topology, MarksCutJointsOnlyOnRequest) {
  const auto model = loop().settings(R"("ShowCutJoints": true)").load();
  model->update();
  EXPECT_TRUE(model->block("J1").markedAsCut);
  EXPECT_FALSE(model->block("J2").markedAsCut);

  // The mark from the first compile has to be taken back once the setting is off, not merely left
  // unset.
  model->setSwitch("ShowCutJoints", false);
  model->update();
  EXPECT_FALSE(model->block("J1").markedAsCut);
}

// Loose has only its base connected, so it and its sensor Idle take no part in the machine, and
// neither does the unconnected sensor Lone. The compile prints a warning and goes on.
TEST(Topology, DropsDanglingJointsAndLoneSensors) {
  Diagram d = pendulum();
  d.block("Loose", "Joint").connect(d.port("Rod", kX), "Loose.B").senseJoint("Idle", "Loose", "R1", {"Angle"});
  d.block("Lone", "BodySensor", R"("CoordPosition": true)");
  const auto model = d.load();
  const Console console;
  model->update();

  EXPECT_THAT(console.text, HasSubstr("Joint m/Loose is connected to only one Body block"));
  // The two states are the hinge's position and velocity, and the two outputs are those of Swing.
  EXPECT_EQ(mechanismOf(*model).data->numBlock1States, 2);
  EXPECT_EQ(mechanismOf(*model).data->numBlock1Outputs, 2);
  const auto ports = [&](const char* block) {
    return parameter(*model, block, "ActiveIO") + " " + parameter(*model, block, "Width");
  };
  EXPECT_EQ(ports("Swing"), "on 2");
  // Ports that are switched off keep the width that their own settings ask for: one for an angle,
  // three for a position.
  EXPECT_EQ(ports("Idle"), "off 1");
  EXPECT_EQ(ports("Lone"), "off 3");
}

// Near sits behind one bar and Far and Motor behind two, and all of them have to be traced back to
// Hinge.
TEST(Topology, SeesThroughChainsOfBranchingBars) {
  Diagram d = pendulum();
  d.block("Inner", "BranchingBar").block("Outer", "BranchingBar");
  d.connect("Hinge", "Outer.L").connect("Outer.R", "Inner.L");
  d.senseJoint("Near", "Outer.R", "R1", {"Angle"}).senseJoint("Far", "Inner.R", "R1", {"ArcVelocity"});
  d.actuate("Motor", "Inner.R", "R1", "force", {"1"});
  const auto model = d.load();
  model->update();
  // Two outputs of Swing, one of Near and one of Far.
  EXPECT_EQ(mechanismOf(*model).data->numBlock1Outputs, 4);
  EXPECT_EQ(mechanismOf(*model).data->numBlock2Inputs, 1);
}

TEST(Topology, TakesTheRootFromTheEnvironmentBlockOrElseFromTheHost) {
  const Console console;
  // Copies the name into a string, because the model and its record are gone when the function
  // returns.
  const auto rootOf = [](const Diagram& diagram) {
    const auto model = diagram.load();
    model->update();
    return std::string(mechanismOf(*model).data->system);
  };
  // The environment block is moved to the loop's second ground, which then becomes the root.
  EXPECT_EQ(rootOf(loop().remove("Machine").attach("Machine", "Environment", "Ground2")), "m/Ground2");
  EXPECT_THAT(console.text, IsEmpty());

  feature("TorvaneEnvironmentWarning", 0);
  // Without an environment block the first ground becomes the root. The feature setting only
  // decides whether that is announced.
  EXPECT_EQ(rootOf(loop().remove("Machine")), "m/Ground1");
  EXPECT_THAT(console.text, IsEmpty());

  feature("TorvaneEnvironmentWarning", 1);
  // The root was checked above, so only the printed text matters here.
  rootOf(loop().remove("Machine"));
  EXPECT_THAT(console.text, HasSubstr("Machine contains no Machine Environment block"));
}

TEST(Topology, RefusesBadMachinesAndNamesTheirBlocks) {
  // Two bodies joined to each other but to no ground.
  Diagram floating;
  addHinge(addBody(addBody(floating, "A"), "B"), "J", "A", "B");
  Diagram bodiless;
  addHinge(bodiless, "J", kGround, kGround);
  // A distance driver links the body to the ground but does not count as a joint.
  Diagram jointless;
  addBody(jointless, "A").edge("D", "DistanceDriver", kGround, "A", {}, kX);
  // Bob is tied to Rod by a driver alone, so no joint gives it a place in the tree.
  Diagram hanging = pendulum();
  addBody(hanging, "Bob").edge("Rope", "DistanceDriver", "Rod", "Bob", {}, kX);
  // The sensor reaches Hinge twice, through the bar and directly, which closes a cycle that holds
  // no body.
  Diagram barredTwice = pendulum().block("Bar", "BranchingBar").connect("Hinge", "Bar.L");
  barredTwice.senseJoint("Twice", "Bar.R", "R1", {"Angle"}).connect("Hinge", "Twice");
  // The follower side of Hinge is attached to a second body besides Rod.
  Diagram crowded = pendulum();
  addBody(crowded, "Other").connect("Hinge.F", crowded.port("Other", {}));
  // Refused for two different reasons: the loop has a cut, and the pendulum's hinge is free to
  // move.
  const std::string inverse = R"("AnalysisType": "Inverse dynamics")";

  const struct {
    Diagram diagram;
    MessageId message;
    Texts blocks;
  } cases[] = {
      {floating, MC_NoGroundBlockFound, {}},
      {bodiless, MC_NoBodyBlockFound, {}},
      {jointless, MC_NoJointBlockFound, {}},
      {loop().attach("Second", "Environment", "Ground2"), MC_MultipleEnv, {"m/Machine", "m/Second"}},
      {loop().attach("Second", "Environment", "Ground1"), MC_MultipleEnv, {"m/Machine", "m/Second"}},
      {barredTwice, MC_IllegalBlockCycleDetected, {"m/Twice"}},
      {crowded, MC_IllegalConnection, {"m/Hinge", "m/Rod", "m/Other"}},
      {hanging, MC_SyntaxErrorWithConstraints, {"m/Rope"}},
      {loop().edge("Gear", "GearConstraint", "A", "B", {}, {}), MC_InvalidGearConfiguration, {"m/Gear"}},
      {loop().environment(inverse), MC_InverseDynamicsOnLoopModel, {}},
      {pendulum().environment(inverse), MC_InverseDynamicsWithFreeDOF, {}},
  };
  for (const auto& [diagram, message, blocks] : cases) {
    SCOPED_TRACE(message);
    const std::vector<WBError> errors = compileErrors(diagram);
    // Asserted, because the checks below read the first error.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].messageId, message) << errors[0].message;
    EXPECT_THAT(errors[0].blocks, UnorderedElementsAreArray(blocks));
  }
}

TEST(Topology, NamesTheBlocksAcrossASubsystemBoundary) {
  const auto model = pendulum().load();
  const double rod = model->block("Rod").handle();
  // Stands in for the function that detects the boundaries while this object lives. It reports Rod
  // twice, yet the error has to name it once.
  const InScopedFunction detect("mech_detectNonVirtualBoundaries",
                                [rod](const InCall& call) { call.setResult(toArray(std::vector{rod, rod})); });
  const std::vector<WBError> errors = errorsOf([&] { model->update(); });
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].messageId, MC_MachineAcrossNonVirtualBoundaries);
  EXPECT_THAT(errors[0].blocks, ElementsAre("m/Rod"));
}

TEST(Topology, ReportsEveryFaultyBlockOfAPass) {
  // The first pair gives values of the wrong size, the second values of the right size that cannot
  // be used: a quaternion of length 2 and a revolute axis of zero length. The two kinds are kept
  // in separate machines.
  const std::pair<std::string, std::string> faults[] = {
      {R"("Mass": [1, 2])", R"("PrimitiveProps": [{"Axis": [1, 0]}])"},
      {R"("CG": [{"Orientation": [0, 0, 0, 2], "OrientationType": "Quaternion"}])", primitives({revolute("R1", {})})},
  };
  for (const auto& [ofBody, ofJoint] : faults) {
    Texts blamed;
    for (const WBError& error : compileErrors(loop().set("A", ofBody).set("C", ofBody).set("J2", ofJoint))) {
      // Each faulty block gets an error of its own. Asserting this first keeps the access to the
      // first block valid.
      ASSERT_EQ(error.blocks.size(), 1) << error.message;
      blamed.push_back(error.blocks[0]);
    }
    EXPECT_THAT(blamed, testing::UnorderedElementsAre("m/A", "m/C", "m/J2"));
  }
}

}  // namespace
}  // namespace test
