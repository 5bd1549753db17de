// Reaches the plug-in as a script does: through the registry alone.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/program.h"
#include "tests/support/registry.h"

namespace test {

class Documents : public testing::Test {
 protected:
  static constexpr const char* kExample = TORVANE_SOURCE_DIR "/examples/crank_assembly.xml";

  static XORef create(const std::string& className) {
    const KubPlugin plugin("geomport");
    return XOApplication::get("geomport").findClass(className)->createObject();
  }

  static XORef add(const XORef& holder, const std::string& list) { return objectIn(callMethod(holder, "add_" + list)); }

  static XORef parseFile(const std::string& path) { return objectIn(callMethod(create("xml"), "parse", path)); }

  XORef parse(const std::string& text) const { return parseFile(folder_.write("in.xml", text)); }

  template <class... Texts>
  std::string emit(const XORef& object, const Texts&... doctype) const {
    callMethod(create("xml"), "emit", object, folder_.path("out.xml"), doctype...);
    return readFile(folder_.path("out.xml"));
  }

  /// What one side of the first joint in a subsystem is connected to.
  static XORef targetOf(const XORef& subsystem, const std::string& side) {
    return getObject(getObject(getObjects(subsystem, "joints").at(0), side), "connection");
  }

  /// The first frame of a subsystem's first body.
  static XORef firstFrameOf(const XORef& subsystem) {
    return getObjects(getObjects(subsystem, "bodies").at(0), "frames").at(0);
  }

  TemporaryFolder folder_;
};

}  // namespace test
