// What the drawn geometry of a massless connector must satisfy, in the tree and cut. `link` runs from one of its ends
// to the other. Each check throws.
#pragma once

#include "dynacore/dynacore_common/records/compiled.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {

enum class ConnectorKind { RevoluteRevolute, RevoluteSpherical, SphericalSpherical };

/// Records that the two ends coincide.
[[nodiscard]] EngineError connectorCollocated(ConnectorKind kind, const char* blockName);

/// The ends are apart, by the connector's length, and the axes leave it a motion that is not singular.
void checkConnector(const RevoluteRevoluteJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName);
void checkConnector(const RevoluteSphericalJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName);
void checkConnector(const SphericalSphericalJointEngine& engine, const Vector3& link, const MachineData& machine,
                    const char* blockName);

}  // namespace dynacore
