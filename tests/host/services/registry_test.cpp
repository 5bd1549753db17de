/*
 * Registers a small struct, Lamp, with a base class and drives it only through the object
 * registry. The classes are declared on the first call of lampClass and then shared, while each
 * test has a lamp of its own, so the values written in one test do not reach another. Refusals are
 * checked together with the state they leave behind.
 */
#include "tests/support/registry.h"

#include <gmock/gmock.h>
#include <numerion/interpreter.h>

#include "tests/support/console.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

enum class Colour { Red, Green };

struct Lamp {
  double watts = 40;
  bool lit = false;
  Colour colour = Colour::Green;
};

const XOClass& declareClasses() {
  XOClass& device = XOApplication::get("test").addClass("Device");
  XOClass& lamp = XOApplication::get("test").addClass("Lamp");
  XOBinder<Lamp>(lamp)
      .defaultConstructor()
      .field("Lit", &Lamp::lit)
      .field("Colour", XOTypeRepository::addEnum("Colour", {"red", "green"}), &Lamp::colour);
  lamp.setSuperClass(device);

  const XODataType* text = &StringType::getType();
  // The base class is bound to Lamp's own members as well. It gets no constructor, so a Device
  // cannot be created, and Watts, added with property instead of field, can only be read.
  XOBinder<Lamp>(device)
      .property("Watts", &Lamp::watts)
      .method("which", {text}, text, [](Lamp&, XOArgs) { return std::string("text"); })
      .method("which", {&DoubleDataType::getType()}, text, [](Lamp&, XOArgs) { return std::string("number"); });
  return lamp;
}

const XOClass& lampClass() {
  // A static local runs the declarations once, however many tests ask for the class.
  static const XOClass& lamp = declareClasses();
  return lamp;
}

TEST(Registry, ARefusedWriteChangesNothing) {
  const XORef lamp = lampClass().createObject();
  setProperty(lamp, "Colour", "red");
  // With two colours, 2 and -1 are out of range, 0.5 is not whole, and 1e30 is far beyond an int.
  for (const double number : {2.0, -1.0, 0.5, 1e30})
    EXPECT_THROW(setProperty(lamp, "Colour", number), GenericException);
  EXPECT_THAT(refusalOf([&] { setProperty(lamp, "Colour", "Green"); }), HasSubstr("'red', 'green'"));
  EXPECT_THAT(refusalOf([&] { setProperty(lamp, "Watts", 1.0); }), HasSubstr("read-only"));

  XOErrorStatus status;
  lamp->setE("Lit", true, status);
  // Text is no value for Lit here. This and the unknown name are the two errors, and Lit keeps the
  // true set before.
  lamp->setE("Lit", std::string("off"), status);
  lamp->setE("Absent", 1.0, status);
  EXPECT_EQ(status.getNumberOfErrors(), 2U);

  Console console;
  inRun("disp", {inEvaluate("get", {hostValue(lamp).get()}).get()});
  EXPECT_EQ(console.text, "    Watts: 40\n    Lit: 'on'\n    Colour: 'red'\n");
}

TEST(Registry, ChoosesAnInheritedMethodByItsArguments) {
  const XORef lamp = lampClass().createObject();
  EXPECT_EQ(nyArrayToString(callMethod(lamp, "which", "a").get()), "text");
  EXPECT_EQ(nyArrayToString(callMethod(lamp, "which", 1.0).get()), "number");
  EXPECT_THROW(callMethod(lamp, "which", lamp), GenericException);
  EXPECT_THROW(XOApplication::get("test").findClass("Device")->createObject(), GenericException);
}

TEST(Registry, ADetachedInterfaceReadsZerosAndIgnoresWrites) {
  Lamp lamp;
  // The handle refers to the local lamp, which is declared first and so outlives it.
  const XORef handle = XOInterface::borrow(lampClass(), &lamp);
  EXPECT_THAT(getNumbers(handle, "Watts"), ElementsAre(40));
  handle->detach();
  setProperty(handle, "Lit", "on");
  EXPECT_FALSE(lamp.lit);
  EXPECT_THAT(getNumbers(handle, "Watts"), ElementsAre(0));
  EXPECT_THROW(callMethod(handle, "which", 1.0), GenericException);
}

}  // namespace
}  // namespace test
