// The package "geomport", as a script finds it once the host has loaded the plug-in.
#include <gmock/gmock.h>

#include <numerion/kub.h>
#include <numerion/xo.h>

namespace test {
namespace {

TEST(GeomportPackage, HoldsEveryModelClassUnderItsSuperclass) {
  const KubPlugin plugin("geomport");
  // Everything is registered at load, so the entry point has nothing left to do.
  plugin.function<void(int, nyArray**, int, const nyArray* const*)>("kubFunction")(0, nullptr, 0, nullptr);

  const XOApplication& package = XOApplication::get("geomport");
  const struct {
    const char* name;
    const char* superclass;
  } classes[] = {
      {"QVObject", "geomport_base"},
      {"DaxelXMLFile", "geomport_base"},
      {"Handle", "QVObject"},
      {"Connectable", "QVObject"},
      {"Primitive", "QVObject"},
      {"Block", "QVObject"},
      {"PortHandle", "Handle"},
      {"Frame", "Connectable"},
      {"JointSide", "Connectable"},
      {"Body", "Block"},
      {"Joint", "Block"},
      {"Ground", "Block"},
      {"Subsystem", "Block"},
      {"Port", "Block"},
      {"SimpleJoint", "Joint"},
      {"MasslessConnector", "Joint"},
  };
  for (const auto& [name, superclass] : classes) {
    const XOClass* modelClass = package.findClass(name);
    const XOClass* parent = package.findClass(superclass);
    ASSERT_TRUE(modelClass && parent) << name;
    EXPECT_TRUE(modelClass->isA(*parent)) << name;
    EXPECT_FALSE(parent->isA(*modelClass)) << name;
  }
  EXPECT_NE(package.findClass("xml"), nullptr);
}

}  // namespace
}  // namespace test
