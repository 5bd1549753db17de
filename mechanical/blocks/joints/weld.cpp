/*
 * Builds a weld joint that has no block in the diagram, so its kernel fabricates the dialog data
 * that a block would supply. The usual engine-data path is closed: buildCompileDataField fails,
 * and postCompile fills a general joint record and the root's position data itself. Cutting fails
 * too, because the joint is the root of its tree.
 */
#include "mechanical/blocks/joints/weld.h"

#include "mechanical/blocks/builtinkernel.h"
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"
#include "mechanical/serialization/recordtypes.h"

namespace mech {
namespace {

constexpr const char* kCannotBeCut = "Permeating Weld cannot be cut";

/// The dialog of a joint with the one primitive "W".
class CWeldKernel : public BuiltInKernel {
 public:
  // The settings and values built here mirror each other: one primitive record in each, at the
  // indices that CJoint defines. A field added to one side may need its counterpart on the other.
  explicit CWeldKernel(RuntimeDataManipulator& manipulator) : BuiltInKernel("PermeatingWeld", CJoint::kNumSettings) {
    const std::size_t numFields = PrimitiveRecord::prototype().getNumValues();

    auto weld = std::make_unique<CompoundStaticData>(numFields);
    weld->setValue(PrimitiveRecord::Name, std::make_unique<StringData>("W"));
    weld->setValue(PrimitiveRecord::ReferenceFrame, std::make_unique<IntegerData>(static_cast<int>(Csys::kWorld)));
    weld->setValue(PrimitiveRecord::Type, std::make_unique<IntegerData>(PRIMITIVE_WELD));
    auto primitives = std::make_unique<CompoundStaticData>(1);
    primitives->setValue(0, std::move(weld));
    fStaticData.setValue(CJoint::kCutJoint, std::make_unique<BooleanData>(false));
    fStaticData.setValue(CJoint::kPrimitiveProps, std::move(primitives));

    CompoundRuntimeData* primitiveValues = manipulator.createCompound(1);
    // The fields of this record stay unfilled. A weld has no axis, so the Primitive constructor
    // does not read the axis value.
    primitiveValues->setValue(0, manipulator.createCompound(numFields));
    CompoundRuntimeData* values = manipulator.createCompound(CJoint::kNumValues);
    values->setValue(CJoint::kPrimitiveValues, primitiveValues);
    fRuntimeData = values;
  }
};

}  // namespace

CWeld::CWeld(RuntimeDataManipulator& manipulator) : CJoint(std::make_unique<CWeldKernel>(manipulator)) {}

void CWeld::postCompile(RuntimeDataManipulator& manipulator, const Tree& /*tree*/, const ObjectTable& /*objects*/) {
  // The record comes from the joint's own record store rather than from a member, and
  // describePrimitives fills it before it is set as compile data.
  auto* engine = records().make<GeneralJointEngine>();
  describePrimitives(manipulator, *engine);
  setCompileData(engine);
  setJointType(JOINT_GENERAL);

  qvArrayRead* origin = records().constants({0, 0, 0});
  // The flag has to agree with the three zeros above. Both position fields below share this one
  // array, so a change through either shows in the other.
  origin->iszero = true;
  Joint& joint = *getExecData();
  joint.pos_0 = origin;
  joint.rel_0 = origin;
  // The root is its own predecessor, so pred is not null here and a walk towards the base must
  // stop on meeting the same joint again.
  joint.pred = &joint;
}

// There is no return value: this and the two functions below rely on failAssertion not returning.
std::unique_ptr<CConstraint> CWeld::cut() { failAssertion({}, kCannotBeCut); }

ConstraintCode CWeld::getCutConstraintType() const { failAssertion({}, kCannotBeCut); }

void* CWeld::buildCompileDataField(RuntimeDataManipulator& /*manipulator*/) {
  failAssertion({}, "buildCompileDataField called from permeating Weld");
}

}  // namespace mech
