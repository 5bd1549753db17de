// The serialized records that dialog parameters hold: values joined by '$', records by '#'. The first byte picks a
// list of records in a small model; the rest is its text. The text goes through the serializer's round trip, and then
// into the block, which is compiled and run for a few steps.
#include <numerion/kub.h>
#include <numerion/xo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/brief_run.h"
#include "host/diagram/error.h"

namespace {

/// A pendulum whose hinge starts turned, with a list of each record type.
constexpr std::string_view kModel = R"({
  "name": "records",
  "solver": {"stop": 1, "output_step": 0.1},
  "blocks": {
    "Ground": {"ClassName": "Ground"},
    "Hinge": {"ClassName": "Joint",
              "PrimitiveProps": [{"Name": "R1", "Type": "revolute", "ReferenceFrame": "World", "Axis": [0, 0, 1]}]},
    "Rod": {"ClassName": "Body", "Inertia": [[0.001, 0, 0], [0, 0.083, 0], [0, 0, 0.083]],
            "CG": [{"Name": "CG", "Position": [0.5, 0, 0]}],
            "WorkingFrames": [{"Name": "CS1", "Position": [0, 0, 0]}, {"Name": "CS2", "Position": [1, 0, 0]}]},
    "Start": {"ClassName": "InitialCondition",
              "InitialConditions": [{"PrimitiveName": "R1", "IsSet": true, "CoordPosition": 0.3, "Velocity": 1}]},
    "Tip": {"ClassName": "BodySensor", "CoordPosition": true}
  },
  "connections": [["Ground", "Hinge.B"], ["Hinge.F", "Rod.CS1"], ["Hinge", "Start"], ["Rod.CS2", "Tip"]]
})";

struct Target {
  const char* recordType;
  const char* block;
  const char* parameter;
};

constexpr Target kTargets[] = {
    {"WorkingFrame", "Rod", "CG"},
    {"WorkingFrame", "Rod", "WorkingFrames"},
    {"Primitive", "Hinge", "PrimitiveProps"},
    {"PrimitiveState", "Start", "InitialConditions"},
    {"JointSpringDamperState", nullptr, nullptr},
};

const XOClass& serializer() {
  static const KubPlugin plugin("mechanical");
  static const XOClass& found = *XOApplication::get("MECH").findClass("QVSerializer");
  return found;
}

std::string reserialized(const Target& target, const std::string& text) {
  const NyPtr objects =
      serializer().invoke(std::string("deserialize") + target.recordType, {nyCreateString(text).get()});
  for (const XORef& record : nyGetObjects(objects.get())) {
    if (record == nullptr) {
      fuzz::fail("a record that is null");
    }
  }
  const NyPtr again = serializer().invoke(std::string("serialize") + target.recordType, {objects.get()});
  return nyArrayToString(again.get());
}

/// Reading a list and writing it back gives a text that reads back as itself.
void checkRoundTrip(const Target& target, const std::string& text) {
  const std::string once = reserialized(target, text);
  if (reserialized(target, once) != once) {
    fuzz::fail("a list of records that does not read back as written");
  }
}

void runWithRecords(const Target& target, const std::string& text) {
  if (target.block == nullptr) {
    return;
  }
  const auto model = host::Model::fromText(kModel, "records.json");
  try {
    model->block(target.block).store(target.parameter, nyCreateString(text).get());
  } catch (const host::Error&) {
    return;
  }
  fuzz::runBriefly(*model);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::silenceConsole();
  serializer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  checkRoundTrip(target, text);
  runWithRecords(target, text);
  return 0;
}
