#include "mechanical/environment/environmentdefn.h"

#include <numerion/hq.h>
#include <numerion/switches.h>

#include <array>
#include <map>

#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

constexpr std::array kInfoFields = {"Group", "GroupDescription", "Label"};

/// For each setting, the message of each of kInfoFields.
auto& environmentInfoTable() {
  static std::map<std::string, std::array<MessageId, kInfoFields.size()>> table;
  return table;
}

void environmentInfoFeature(const InCall& call) {
  const auto row = environmentInfoTable().find(call.inputs.empty() ? "" : nyArrayToString(call.inputs[0]));
  if (row == environmentInfoTable().end()) {
    call.setResult(nyCreateDoubleMatrix(0, 0));
    return;
  }
  NyPtr info = nyCreateStructMatrix(1, 1, {kInfoFields.begin(), kInfoFields.end()});
  for (size_t i = 0; i < kInfoFields.size(); ++i) {
    const char* text = hq_get_message(hqGetMessageContext(), row->second[i]);
    nySetField(info.get(), 0, kInfoFields[i], nyCreateString(text ? text : ""));
  }
  call.setResult(std::move(info));
}

[[maybe_unused]] const bool kRegistered = svRegisterFeature("TorvaneEnvironmentInfo", 0, environmentInfoFeature);

}  // namespace

const XODataType& registerEnum(const std::string& name, std::span<const char* const> items) {
  const NyPtr cells = nyCreateCellMatrix(1, items.size());
  for (size_t i = 0; i < items.size(); ++i) nySetCell(cells.get(), i, nyCreateString(items[i]));
  try {
    runHostFunction("mech_register_enum", {nyCreateString(name).get(), cells.get()});
  } catch (const QVException& error) {
    failAssertion({}, error.messageText());
  }
  return XOTypeRepository::getType(name);
}

void defineEnum(const std::string& property, const SettingGroup& group, MessageId label) {
  environmentInfoTable().insert({property, {group.name, group.description, label}});
}

const XOInterface& requireSettingsObject(const nyArray* reply, const XOClass& settingsClass) {
  const auto objects = nyGetObjects(reply);
  const XOInterface* settings = objects.size() == 1 ? objects[0].get() : nullptr;
  if (!settings || !settings->getClass().isA(settingsClass) || !settings->object<void>()) {
    throw ErrExcept(MC_GenericError, "The host did not supply a valid " + settingsClass.name() + " object.");
  }
  return *settings;
}

}  // namespace mech
