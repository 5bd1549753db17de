/*
 * Checks the drawn geometry of massless connectors and builds the errors for what it rejects. Each
 * `checkConnector` overload first has `checkLength` compare the link with the compiled length;
 * those with revolute ends then look for axes lined up so that the motion is singular. The length
 * check has to come first, since it rules out a zero link before the link is normalised.
 */
#include "dynacore/dynacore3d/connector_checks.h"

namespace dynacore {
namespace {

struct ConnectorMessages {
  const char* collocated;
  const char* wrongLength;
};

/// By ConnectorKind.
constexpr ConnectorMessages kMessages[] = {
    {"Error originates in Mechanical block %s. Coordinate systems connecting this revolute-revolute massless connector "
     "are collocated, within tolerance. The Body CSs on either side of this massless connector must have non-zero "
     "distance between their origins.",
     "Error originates in Mechanical block %s. Length of this revolute-revolute massless connector is not consistent, "
     "within tolerance, with positions of connected Body CS origins to which joint is connected. Check joint and its "
     "connected bodies."},
    {"Error originates in Mechanical block %s. Coordinate systems connected to this revolute-spherical massless "
     "connector are collocated, within tolerance. The Body CSs on either side of this massless connector must have "
     "non-zero distance between their origins.",
     "Error originates in Mechanical block %s. Length of this revolute-spherical massless connector is not consistent, "
     "within tolerance, with positions of connected Body CS origins on the two bodies to which joint is connected. "
     "Check joint and its connected bodies."},
    {"Error originates in Mechanical block %s. Coordinate systems connected to this spherical-spherical massless "
     "connector are collocated, within tolerance. The Body CSs on either side of this massless connector must have "
     "non-zero distance between their origins.",
     "Error originates in Mechanical block %s. Length of this spherical-spherical massless connector is not "
     "consistent, within tolerance, with positions of connected Body CS origins on the two bodies to which joint is "
     "connected. Check joint and its connected bodies."},
};

// The kind is used as a plain index, so `kMessages` must keep the order of the enumerators:
// RevoluteSpherical is entry 1.
const ConnectorMessages& messagesOf(ConnectorKind kind) { return kMessages[static_cast<int>(kind)]; }

void checkLength(ConnectorKind kind, const Vector3& link, const qvArrayRead* length, const MachineData& machine,
                 const char* blockName) {
  // An exact test, which keeps a link without direction away from `normalised` in the callers. A
  // short link that is not zero is judged by its length below.
  if (norm(link) == 0) throw connectorCollocated(kind, blockName);
  // The tolerance is an absolute distance: with a stored length of 0.5 and a tolerance of 0.001, a
  // drawn distance of 0.502 is rejected.
  if (std::abs(norm(link) - scalarOf(length)) > machine.linearAssemblyTolerance) {
    throw setErrorMsg(messagesOf(kind).wrongLength, {blockName});
  }
}

// Both vectors must have unit length. The norm of the cross product is then the sine of the angle
// between them, close to the angle itself when small, so the tolerance acts as radians. Opposite
// vectors count as aligned too.
bool areAligned(const Vector3& a, const Vector3& b, const MachineData& machine) {
  return norm(cross(a, b)) < machine.angularAssemblyTolerance;
}

}  // namespace

// Returns the error for the caller to throw. The loop-closing equations use it as well, when a
// link that was drawn with some length has shrunk to nothing.
EngineError connectorCollocated(ConnectorKind kind, const char* blockName) {
  return setErrorMsg(messagesOf(kind).collocated, {blockName});
}

void checkConnector(const RevoluteRevoluteJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName) {
  checkLength(ConnectorKind::RevoluteRevolute, link, engine.length, machine, blockName);
  const Vector3 first = vectorOf(engine.axis->subaxis[0]);
  const Vector3 second = vectorOf(engine.axis->subaxis[1]);
  const Vector3 direction = normalised(link);
  // Parallel axes are allowed, and so is one axis along the link. Only all three on one line are
  // rejected, because both hinges would then turn about that line and neither could swing the
  // link.
  if (areAligned(first, second, machine) &&
      (areAligned(first, direction, machine) || areAligned(second, direction, machine))) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The two revolute axes in this revolute-revolute massless connector "
        "are aligned, within tolerance, with each other and with the massless connector's two ends. Motion is "
        "singular. At least one of these vectors cannot be aligned with the other two.",
        {blockName});
  }
}

void checkConnector(const RevoluteSphericalJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName) {
  checkLength(ConnectorKind::RevoluteSpherical, link, engine.length, machine, blockName);
  // A hinge along the link can only spin it, which the ball at the other end does already.
  if (areAligned(vectorOf(engine.axis->subaxis[0]), normalised(link), machine)) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. Revolute axis of this revolute-spherical massless connector is "
        "aligned, within tolerance, with vector connecting the two Body CS origins to which this massless connector "
        "is attached. Motion is singular. Reconfigure axis and/or Body CSs.",
        {blockName});
  }
}

void checkConnector(const SphericalSphericalJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName) {
  // With no axis to line up, the length is the only condition.
  checkLength(ConnectorKind::SphericalSpherical, link, engine.length, machine, blockName);
}

}  // namespace dynacore
