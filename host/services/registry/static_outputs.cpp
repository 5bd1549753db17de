// The host's own classes of the package "MECH", in which the plug-in describes bodies to the viewer.

#include <numerion/xo.h>

namespace {

struct WFrameStaticOutput {
  std::string name;
  std::vector<double> position;
  std::vector<double> axisAngle;
  std::vector<double> rotation;
};

struct BodyStaticOutput {
  std::string name;
  double mass = 0;
  std::vector<double> inertia;
  double handle = 0;
  XOVector frames;
};

bool registerStaticOutputs() {
  XOApplication& package = XOApplication::get("MECH");
  XOClass& frameClass = package.addClass("WFrameStaticOutput");
  XOBinder<WFrameStaticOutput>(frameClass)
      .defaultConstructor()
      .field("Name", &WFrameStaticOutput::name)
      .field("Pos", &WFrameStaticOutput::position)
      .field("Rot", &WFrameStaticOutput::axisAngle)
      .field("T", &WFrameStaticOutput::rotation);
  XOBinder<BodyStaticOutput>(package.addClass("BodyStaticOutput"))
      .defaultConstructor()
      .field("Name", &BodyStaticOutput::name)
      .field("Mass", &BodyStaticOutput::mass)
      .field("Inertia", &BodyStaticOutput::inertia)
      .field("Handle", &BodyStaticOutput::handle)
      .field("Frames", XOInterfaceVectorType::getType(frameClass), &BodyStaticOutput::frames);
  return true;
}

[[maybe_unused]] const bool kRegistered = registerStaticOutputs();

}  // namespace
