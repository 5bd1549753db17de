/*
 * Reads a body block's mass, inertia and working frames and turns them into the engine records of
 * a multibody model. Construction links the records and, from a block, reads the frames; sensors
 * and actuators are then attached by port. compile() must run before postCompile(), which needs
 * the scaled mass and inertia as well as the spanning tree. postCompile() first finds the frame at
 * which the inboard joint attaches, because the offsets written to the records are measured from
 * that frame's origin.
 */
#include "mechanical/blocks/bodies/body.h"

#include "mechanical/blocks/edge.h"
#include "mechanical/blocks/io/bodyactuator.h"
#include "mechanical/blocks/io/bodysensor.h"
#include "mechanical/blocks/io/sensorrecord.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/compiler/graph/tree.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/registry/mechapplication.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

// These indices serve both to register the parameters below and to look them up later, so the two
// uses must agree. Counting on from 2 puts kCG at 5; the runtime values are numbered separately,
// with kCGValues at 4.
enum StaticIndex { kMassUnits = 2, kInertiaUnits, kWorkingFrames, kCG };
enum RuntimeIndex { kMass = 1, kInertia, kWorkingFrameValues, kCGValues };

class CBodyFactory : public FactoryOf<CBody> {
 public:
  CBodyFactory() {
    addStaticParameter("MassUnits", kMassUnits, StringParameter::instance());
    addStaticParameter("InertiaUnits", kInertiaUnits, StringParameter::instance());
    addStaticParameter("WorkingFrames", kWorkingFrames, &WFrame::staticParameterKind());
    addStaticParameter("CG", kCG, &WFrame::staticParameterKind());
    addRuntimeParameter("Mass", kMass, RuntimeData::SCALAR, MC_InvalidMass);
    addRuntimeParameter("Inertia", kInertia, RuntimeData::MATRIX3X3, MC_InvalidInertiaTensor);
    // The runtime kind is given the static index of the same frames, which pairs the numeric
    // values with their settings.
    addRuntimeParameter("WorkingFrames", kWorkingFrameValues, WFrame::runtimeParameterKind(kWorkingFrames));
    addRuntimeParameter("CG", kCGValues, WFrame::runtimeParameterKind(kCG));
  }
};

// Registration happens as a side effect of initializing this constant at static initialization.
const bool kRegistered = registerBlockClass<CBodyFactory>("Body");

}  // namespace

CBody::CBody(const MechObjKernelInterface& kernel, int index, PortHandles ports) : MechObj(kernel, index) {
  linkRecords();
  readWorkingFrames(ports);
}

// Reads no working frames, so a CG frame has to come in through addWorkingFrame before
// postCompile, which dereferences fCGFrame.
CBody::CBody(std::unique_ptr<MechObjKernelInterface> kernel) : MechObj(std::move(kernel)) { linkRecords(); }

CBody::~CBody() = default;

// The exec data points at fEngine inside this object, so those links hold only while the body
// stays alive at the same address. Forces and added mass or inertia get separate records of the
// same type.
void CBody::linkRecords() {
  fExecData.blockName = getName().c_str();
  fExecData.compile = &fEngine;
  fEngine.sensor = records().make<BodySensor>();
  fEngine.input = records().make<BodyActuator>();
  fEngine.massinertia = records().make<BodyActuator>();
}

// ---- Working frames ----

void CBody::readWorkingFrames(PortHandles ports) {
  const CompoundStaticData& frameSettings = getStaticData().getCompound(kWorkingFrames);
  const CompoundRuntimeData& frameValues = *getRuntimeData().getCompound(kWorkingFrameValues);
  qvAssert(frameSettings.size() == frameValues.size(), "wfsdata.getSize() == wfrdata.getSize()");

  // The CG frame is stored apart from the others but is read with them, in first place. Both lists
  // must stay in step, since entry i of one describes the same frame as entry i of the other.
  std::vector<const CompoundStaticData*> settings{&getStaticData().getCompound(kCG).getCompound(0)};
  std::vector<const CompoundRuntimeData*> values{getRuntimeData().getCompound(kCGValues)->getCompound(0)};
  for (std::size_t i = 0; i < frameSettings.size(); ++i) {
    settings.push_back(&frameSettings.getCompound(i));
    values.push_back(frameValues.getCompound(i));
  }
  for (std::unique_ptr<WFrame>& frame : WFrame::readFromBlock(ports, settings, values)) {
    addWorkingFrame(std::move(frame));
  }
  qvAssert(fCGFrame != nullptr, "cg != NULL");
}

// Takes ownership of the frame. The raw pointers are taken before the move, which leaves the frame
// at its address but empties the local pointer, so push_back must come last.
void CBody::addWorkingFrame(std::unique_ptr<WFrame> frame) {
  if (frame->name() == "CG") {
    fCGFrame = frame.get();
  }
  if (frame->portHandle() != kNoHandle) {
    // If two frames carry the same port handle, the first one keeps it. A frame without a port is
    // still compiled but can't be found by getWorkingFrame.
    fFrameAtPort.try_emplace(frame->portHandle(), frame.get());
  }
  fFrames.push_back(std::move(frame));
}

const WFrame& CBody::getWorkingFrame(double port) const {
  const auto found = fFrameAtPort.find(port);
  qvAssert(found != fFrameAtPort.end(), "iter != wfMap.end()", "Could not find the associated working frame");
  return *found->second;
}

const WFrame& CBody::getInboardFrame() const {
  qvAssert(fInboardFrame != nullptr, "inboardFrame != 0", getName());
  return *fInboardFrame;
}

// Goes on after a frame fails, so that one throw at the end reports on the whole set. Exceptions
// other than ErrExcept leave the loop at once.
void CBody::compileWorkingFrames(RuntimeDataManipulator& manipulator) {
  std::optional<ErrExcept> errors;
  for (const std::unique_ptr<WFrame>& frame : fFrames) {
    try {
      frame->compile(manipulator);
    } catch (const ErrExcept& error) {
      accumulateError(errors, error);
    }
  }
  if (errors) {
    throw *errors;
  }
}

// Gives the frame's position relative to the inboard frame's origin. It asserts that the inboard
// frame is known, so findInboardFrame must have run.
qvArrayRead* CBody::offsetOf(RuntimeDataManipulator& manipulator, const WFrame& frame) const {
  return manipulator.handleOf(manipulator.subtract(frame.actPosition(), getInboardFrame().actPosition()));
}

// ---- Mass properties ----

void CBody::compile(RuntimeDataManipulator& manipulator) {
  compileWorkingFrames(manipulator);

  const CompoundStaticData& settings = getStaticData();
  const CompoundRuntimeData& values = getRuntimeData();
  fMassData =
      UnitTable::appendScale(Quantity::Mass, settings.getString(kMassUnits), manipulator, values.getData(kMass));
  fInertiaData = UnitTable::appendScale(Quantity::Inertia, settings.getString(kInertiaUnits), manipulator,
                                        values.getData(kInertia));
  // getStaticOutput reads the mass and inertia through these two pointers, so it depends on this
  // binding having taken effect.
  manipulator.bindOutput(fMassData, &fMassOutput);
  manipulator.bindOutput(fInertiaData, &fInertiaOutput);
}

void CBody::postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) {
  // Must come first: the subtraction below and every offsetOf call use fInboardFrame.
  findInboardFrame(tree, objects);

  const RuntimeData* cgOffset = manipulator.subtract(fCGFrame->actPosition(), fInboardFrame->actPosition());
  fEngine.mass = manipulator.handleOf(fMassData);
  fEngine.J_0 = manipulator.handleOf(shiftInertia(manipulator, cgOffset));
  fEngine.pos_0 = manipulator.handleOf(cgOffset);
  fEngine.transform2D = newPlanarTransform(manipulator);

  describeSensors(manipulator);
  describeActuators(manipulator, *fEngine.input, false);
  describeActuators(manipulator, *fEngine.massinertia, true);
}

// Bodies and joints alternate in the tree, so a body's parent is a joint and that joint's parent
// is the preceding body. The pred link therefore leads one body closer to the root.
void CBody::findInboardFrame(const Tree& tree, const ObjectTable& objects) {
  const int jointIndex = tree.parent(getIndex());
  auto* predecessor = dynamic_cast<CBody*>(objects[tree.parent(jointIndex)].get());
  qvAssert(predecessor != nullptr, {}, "Invalid canonical tree");
  fExecData.pred = predecessor->getExecData();

  const auto* joint = dynamic_cast<const CEdge*>(objects[jointIndex].get());
  qvAssert(joint != nullptr, "ie != NULL");
  fInboardFrame = &joint->getFrameOn(*this);
}

// Returns the inertia tensor in world axes about the inboard frame's origin, where cgOffset is the
// vector d from that origin to the CG. With m = 2 and d = (1, 0, 0), the added term is 2 (I -
// diag(1, 0, 0)) = diag(0, 2, 2): mass on the x axis adds nothing to rotation about x.
const RuntimeData* CBody::shiftInertia(RuntimeDataManipulator& manipulator, const RuntimeData* cgOffset) const {
  // Into world axes: R J R'.
  const RuntimeData* rotation = fCGFrame->actOrientation();
  const RuntimeData* halfTurned = manipulator.transform(fInertiaData, rotation, kProductABt);
  RuntimeData* inertia = manipulator.transform(rotation, halfTurned);

  // The parallel-axis term: m (|d|^2 I - d d').
  RuntimeData* shift = manipulator.multiplyByScalar(manipulator.identity(), manipulator.dot(cgOffset, cgOffset));
  // The 3-by-1 offset times its own transpose gives the 3-by-3 matrix d d'. The last argument
  // makes shift the destination, so the steps build the term up in place and their order matters.
  manipulator.subtract(shift, manipulator.matrixMultiply(cgOffset, cgOffset, nullptr, 3, 1, 3, 1, kProductABt), shift);
  manipulator.multiplyByScalar(shift, fMassData, shift);
  return manipulator.add(inertia, shift, inertia);
}

// ---- Sensors and actuators ----

void CBody::addSensor(CBodySensor& sensor, double port) {
  sensor.setFrame(getWorkingFrame(port));
  // Inserting at the front means the sensors are later described in reverse order of attachment.
  fSensors.insert(fSensors.begin(), &sensor);
}

void CBody::addActuator(CBodyActuator& actuator, double port) {
  actuator.setFrame(getWorkingFrame(port));
  // Actuators that add mass or inertia go to the back in order, the others to the front in
  // reverse. Attaching forces A and B, then masses M and N, gives B, A, M, N.
  fActuators.insert(actuator.addsMassOrInertia() ? fActuators.end() : fActuators.begin(), &actuator);
}

// Writes one entry per measured quantity, not per sensor: a sensor with two types fills two
// neighbouring entries that share one offset. The arrays are parallel and must grow together.
void CBody::describeSensors(RuntimeDataManipulator& manipulator) {
  std::vector<int32_t> codes;
  std::vector<qvArrayRead*> offsets;
  std::vector<qvArrayRead*> axes;
  std::vector<double> scales;
  for (const CIO* io : fSensors) {
    const auto& sensor = static_cast<const CBodySensor&>(*io);
    qvArrayRead* offset = offsetOf(manipulator, sensor.getFrame());
    for (int k = 0; k < sensor.getNumIOTypes(); ++k) {
      // A vector needs the frame's axes to be given in them; an orientation needs them to be given in the world's.
      const int32_t code = sensor.getIOTypes()[k];
      // For example, a non-absolute position gives false == false, so the axes are passed; an
      // absolute position gives false == true, so null is. For an orientation the two outcomes
      // swap.
      const bool needsAxes = (code == SENSE_ORIENTATION) == sensor.isAbsolute();
      codes.push_back(code);
      offsets.push_back(offset);
      axes.push_back(manipulator.handleOf(needsAxes ? sensor.getFrame().actOrientation() : nullptr));
      scales.push_back(sensor.getOutputScales()[k]);
    }
  }
  *fEngine.sensor = {.n = static_cast<int32_t>(codes.size()),
                     .sensorType = records().array(std::move(codes)),
                     .pos_0 = records().array(std::move(offsets)),
                     .T = records().array(std::move(axes)),
                     .outputScaling = records().array(std::move(scales))};
}

// Fills one record with just the actuators whose kind matches massInertia; postCompile calls it
// once for each kind, so every actuator lands in exactly one record.
void CBody::describeActuators(RuntimeDataManipulator& manipulator, BodyActuator& record, bool massInertia) {
  std::vector<int32_t> codes;
  std::vector<qvArrayRead*> offsets;
  std::vector<qvArrayRead*> latestInputs;
  std::vector<qvArrayRead*> axes;
  std::vector<qvArrayRead*> scalings;
  for (const CIO* io : fActuators) {
    const auto& actuator = static_cast<const CBodyActuator&>(*io);
    if (actuator.addsMassOrInertia() == massInertia) {
      // Unlike a sensor, an actuator yields a single entry, from its first type, so its type list
      // must not be empty.
      codes.push_back(actuator.getIOTypes().front());
      offsets.push_back(offsetOf(manipulator, actuator.getFrame()));
      // The input buffer starts as zeros, one for each component of the actuator's full width.
      latestInputs.push_back(records().constants(std::vector<double>(actuator.getFullWidth())));
      axes.push_back(manipulator.handleOf(actuator.isAbsolute() ? nullptr : actuator.getFrame().actOrientation()));
      scalings.push_back(manipulator.handleOf(actuator.getInputScaling()));
    }
  }
  // Members are initialized in the order written, so n is taken from codes before the next line
  // moves the vector away.
  record = {.n = static_cast<int32_t>(codes.size()),
            .actuatorType = records().array(std::move(codes)),
            .pos_0 = records().array(std::move(offsets)),
            .force = records().array(std::move(latestInputs)),
            .T = records().array(std::move(axes)),
            .inputScaling = records().array(std::move(scalings))};
}

// ---- The viewer ----

XORef CBody::getStaticOutput() const {
  // Needs compile() to have run, since the mass, the inertia and the inertia's element count come
  // from what it sets up.
  XOVector frames;
  for (const std::unique_ptr<WFrame>& frame : fFrames) {
    frames.push_back(frame->staticOutput());
  }
  return createStaticOutput("BodyStaticOutput",
                            {{"Name", getName()},
                             {"Mass", *fMassOutput},
                             {"Inertia", std::vector(fInertiaOutput, fInertiaOutput + fInertiaData->getValueSize())},
                             {"Handle", getHandle()},
                             {"Frames", std::move(frames)}});
}

}  // namespace mech
