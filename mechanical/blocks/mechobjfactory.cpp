/*
 * Fills the two parameter tables of a block class, one for settings and one for tunable values,
 * starting with the "ClassName" that the constructor declares for every block.
 */
#include "mechanical/blocks/mechobjfactory.h"

namespace mech {

MechObjFactory::MechObjFactory() { addStaticParameter("ClassName", kClassNameIndex, StringParameter::instance()); }

void MechObjFactory::addStaticParameter(std::string name, int dialogIndex, const StaticParameter* kind) {
  fStaticTable.add(std::move(name), dialogIndex, kind);
}

void MechObjFactory::addRuntimeParameter(std::string name, int index, RuntimeData::Type shape, Message message) {
  fRuntimeTable.add(std::move(name), index, BasicRuntimeDataParameter::forType(shape), std::move(message));
}

void MechObjFactory::addRuntimeParameter(std::string name, int index, std::unique_ptr<RuntimeParameter> kind) {
  // The table is given only a plain pointer, so the factory keeps the kind alive for as long as
  // itself.
  fOwnedKinds.push_back(std::move(kind));
  fRuntimeTable.add(std::move(name), index, fOwnedKinds.back().get(), MC_GenericError);
}

}  // namespace mech
