// The signals of a machine: the order and widths of its sensors and actuators, and how the host is told of them.
#include "mechanical/compiler/machineio.h"

#include <algorithm>
#include <numeric>

#include "mechanical/blocks/bodies/environmentblock.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/io/io.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/nycleaner.h"
#include "mechanical/core/units.h"

namespace mech {
namespace {

/// The ports of a list of sensors or actuators.
struct IOPorts {
  // Names, widths and sums are filled side by side by countIOPorts, so port p owns the entries of
  // widths from p * NUM_ENGINE_BLOCKS up to the next multiple.
  std::vector<std::string> names;
  std::vector<double> widths;  ///< a column for each port, a row for each engine block
  std::array<int, NUM_ENGINE_BLOCKS> sums{};

  NyPtr widthMatrix() const { return nyCreateDoubleMatrix(NUM_ENGINE_BLOCKS, names.size(), widths.data()); }
};

// Sums add up the widths per engine block over the whole list: two ports that are 3 and 1 wide in
// the same block give 4 there. An empty list yields no names, no widths and zero sums.
IOPorts countIOPorts(IOList list) {
  IOPorts ports;
  for (const CIO* io : list) {
    ports.names.push_back(io->getTag());
    for (int block = 0; block < NUM_ENGINE_BLOCKS; ++block) {
      ports.widths.push_back(io->getWidths()[block]);
      ports.sums[block] += io->getWidths()[block];
    }
  }
  return ports;
}

}  // namespace

// The block is told one width, the total over the engine blocks, written as decimal text: widths
// of 3, 0 and 1 arrive as "4".
void IOParamSettings::applyTo(const CIO& io) const {
  const int width = std::accumulate(io.getWidths().begin(), io.getWidths().end(), 0);
  setMechParams(io.getName(), {"ActiveIO", "Width"}, {fActiveIO.get(), nyCreateString(std::to_string(width)).get()});
}

void IOParamSettings::applyTo(IOList list) const {
  for (const CIO* io : list) {
    applyTo(*io);
  }
}

// Appends to both lists without clearing them, so a second call would double the ports. The order
// made here is the port order that exportMachineArray reports: tree objects first, branch by
// branch, then constraints in bin order.
void Machine::buildIOLists() {
  // The idle blocks of the tree get no port, but those of a constraint do.
  const auto isInUse = [](const CIO* io) { return io->getNumIOTypes() > 0; };
  for (const MechObj* object : treeObjects()) {
    std::ranges::copy_if(object->getSensors(), std::back_inserter(fSensorList), isInUse);
    std::ranges::copy_if(object->getActuators(), std::back_inserter(fActuatorList), isInUse);
  }
  for (const MechObj* constraint : fObjects.bin(CONSTRAINT)) {
    std::ranges::copy(constraint->getSensors(), std::back_inserter(fSensorList));
    std::ranges::copy(constraint->getActuators(), std::back_inserter(fActuatorList));
  }
}

// Actuators feed the engine and sensors read from it, hence actuator widths become inputs and
// sensor widths outputs. The event block is given an input count but no output count.
void Machine::setIOPortCounts(MachineData& data) const {
  const auto inputs = countIOPorts(fActuatorList).sums;
  const auto outputs = countIOPorts(fSensorList).sums;
  data.numBlock1Inputs = inputs[KINEMATIC_BLOCK];
  data.numBlock2Inputs = inputs[DYNAMIC_BLOCK];
  data.numBlock3Inputs = inputs[EVENT_BLOCK];
  data.numBlock1Outputs = outputs[KINEMATIC_BLOCK];
  data.numBlock2Outputs = outputs[DYNAMIC_BLOCK];
}

NyPtr Machine::exportMachineArray() const {
  const Mechanism* mechanism = getMechanism();
  if (!mechanism) {
    return nullptr;
  }
  const MachineData& data = *mechanism->data;
  const IOPorts sensors = countIOPorts(fSensorList);
  const IOPorts actuators = countIOPorts(fActuatorList);
  const std::vector<double>& gravity = fEnvironment->Gravity;

  // Tags and width columns come from the same lists, so column i of a matrix belongs to tag i.
  // Error reads true from the record's creation until configureBlockPorts clears it. Gravity goes
  // out in the user's units, as a column vector, with the conversion factor beside it.
  NamedValue fields[] = {
      {"SensorTags", createStringCell(sensors.names)},
      {"ActuatorTags", createStringCell(actuators.names)},
      {"SensorWidths", sensors.widthMatrix()},
      {"ActuatorWidths", actuators.widthMatrix()},
      {"EventFeedback", nyCreateLogicalScalar(data.haveEvents)},
      {"OutputConstraintErrors", nyCreateLogicalScalar(data.mode == ANALYSIS_TRIMMING)},
      {"HasState", nyCreateLogicalScalar(data.numBlock1States > 0)},
      {"Error", nyCreateLogicalScalar(mechanism->engineError->pending)},
      {"GravityConversion",
       nyCreateDoubleScalar(UnitTable::getFactor(Quantity::Acceleration, fEnvironment->GravityUnits))},
      {"GravityTag", nyCreateString(makeIOTag(fRootGround->getEnvironmentBlock()->getName()))},
      {"GravityValue", nyCreateDoubleMatrix(gravity.size(), 1, gravity.data())},
  };
  return createStruct(fields);
}

}  // namespace mech
