/*
 * Builds registry objects of the environment classes and checks what the C++ side reads from them,
 * how item names map to enumeration values, and what the feature and disp functions give a script.
 * The model environment arrives through a scripted mech_model_environment, so a test controls a
 * reading by changing the object that the script hands back. Names are matched exactly, including
 * their case.
 */
#include <gmock/gmock.h>
#include <numerion/interpreter.h>

#include "mechanical/core/error.h"
#include "mechanical/environment/machineenvironment.h"
#include "mechanical/environment/modelenvironment.h"
#include "mechanical/registry/mechapplication.h"
#include "tests/support/console.h"
#include "tests/support/registry.h"

namespace mech {
namespace {

using test::hostValue;

struct Probe {
  double value = 0;
};

TEST(Environments, AreCopiedOnlyFromALiveObjectOfTheirClass) {
  const XORef machine = MachineEnvironment::registryClass().createObject();
  test::setProperty(machine, "ConstraintSolverType", "Machine precision");
  EXPECT_EQ(MachineEnvironment::fromRegistryObject(hostValue(machine).get()).ConstraintSolverType,
            envConstraintSolverTypeMap("Machine precision"));

  XORef reply = ModelEnvironment::registryClass().createObject();
  test::setProperty(reply, "ShowCutJoints", "on");
  // The script holds reply by reference, so assigning to reply later changes what the next reading
  // gets.
  const InScopedFunction script("mech_model_environment",
                                [&](const InCall& call) { call.setResult(hostValue(reply)); });
  EXPECT_TRUE(getModelEnvironment(1).ShowCutJoints);
  EXPECT_TRUE(getModelEnvironment(1).ShowCutJoints) << "the model's object survives a reading";

  reply->detach();
  // The list copies the three handles before the loop assigns to reply: a detached object, one of
  // the wrong class and a null reference.
  for (const XORef& bad : {reply, machine, XORef()}) {
    reply = bad;
    EXPECT_THROW(getModelEnvironment(1), ErrExcept);
  }
}

TEST(Environments, KnowOnlyTheirOwnItems) {
  EXPECT_EQ(envAnalysisTypeMap("kinematics"), std::nullopt);
  EXPECT_STREQ(envDimensionalityTypeName(EnvDimensionalityType::AutoDetect), "Auto-detect");
  // A value outside the enumeration has no name and gives null.
  EXPECT_EQ(envStatePerturbationTypeName(static_cast<EnvStatePerturbationType>(-1)), nullptr);
}

TEST(Environments, DescribeTheirSettingsThroughASwitch) {
  installMessageCatalogue();
  const NyPtr name = hostValue("TorvaneEnvironmentInfo");
  const NyPtr info = inEvaluate("feature", {name.get(), hostValue("ShowCutJoints").get()});
  EXPECT_EQ(nyArrayToString(nyGetField(info.get(), 0, "Group")), "Diagnostics");
  EXPECT_EQ(nyArrayToString(nyGetField(info.get(), 0, "Label")), "Mark automatically cut joints");
  EXPECT_TRUE(nyIsEmpty(inEvaluate("feature", {name.get(), hostValue("showcutjoints").get()}).get()));
}

TEST(MechApplication, DisplaysObjectsAndPassesUserErrorsToTheScript) {
  installMessageCatalogue();
  XOClass& probe = getMechApplication().addUnlistedClass("Probe");
  probe.addMethod(DisplayMI::create(probe));
  XOBinder<Probe>(probe).defaultConstructor().property("Value", [](const Probe& self) {
    if (self.value < 0) throw ErrExcept(MC_GenericError, "negative");
    return self.value;
  });
  const XORef good = probe.createObject();
  const XORef bad = XOInterface::create(probe, std::make_shared<Probe>(-1.0));
  EXPECT_EQ(test::refusalOf([&] { bad->get("Value"); }), "negative");

  test::Console console;
  // A property that throws is left out of the display, so bad prints just its heading. Two objects
  // print their size and class, and an empty vector prints [].
  for (const XOVector& objects : {XOVector{good}, XOVector{bad}, XOVector{good, bad}, XOVector()}) {
    probe.invoke("disp", {hostValue(objects).get()});
  }
  EXPECT_EQ(console.text, "\tProbe\n\n    Value: 0\n\tProbe\n\n\t[2x1 Probe]\n\n\t[]\n\n");
}

}  // namespace
}  // namespace mech
