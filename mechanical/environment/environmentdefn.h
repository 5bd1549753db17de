// What the machine and the model environment share in showing their settings to the host.
#pragma once

#include <numerion/xo.h>

#include <span>
#include <string>

#include "mechanical/messages/messages.h"

namespace mech {

/// A group of settings in the host's dialogs.
struct SettingGroup {
  MessageId name;
  MessageId description;
};

/// Registers an enumeration with the host, and returns its data type. Item i has the value i.
const XODataType& registerEnum(const std::string& name, std::span<const char* const> items);

/// Records the texts that the switch TorvaneEnvironmentInfo gives for a setting. The first record of a name holds.
void defineEnum(const std::string& property, const SettingGroup& group, MessageId label);

/// The object behind a host function's reply. Anything but one live object of the class raises MC_GenericError.
const XOInterface& requireSettingsObject(const nyArray* reply, const XOClass& settingsClass);

/// Declares the registry class of an `Environment` and describes each of its settings.
template <class Environment>
class EnvironmentBinder {
 public:
  explicit EnvironmentBinder(XOClass& settingsClass) : fBinder(settingsClass) { fBinder.defaultConstructor(); }

  template <class Value>
  EnvironmentBinder& setting(const std::string& name, Value Environment::* member, const SettingGroup& group,
                             MessageId label, const XODataType& type = xoTypeOf<Value>()) {
    defineEnum(name, group, label);
    fBinder.field(name, type, member);
    return *this;
  }

  const XOClass& record() const { return fBinder.record(); }

 private:
  XOBinder<Environment> fBinder;
};

}  // namespace mech
