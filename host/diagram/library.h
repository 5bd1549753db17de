// The block library: what the dialog of each block class offers.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace host {

struct RecordType;

enum class EntryKind {
  kText,
  kChoice,     ///< one of a list of texts, such as the units of a quantity
  kOnOff,      ///< "on" or "off"
  kTrueFalse,  ///< "true" or "false"
  kNumbers,
  kRecords
};

/// A dialog parameter, or a field of a record.
struct Entry {
  std::string_view name;
  EntryKind kind = EntryKind::kText;
  std::string_view defaultText;
  std::vector<std::string_view> choices;
  const RecordType* recordType = nullptr;
  /// A record's numbers reach the plug-in as a parameter of their own, named by the record's name and this suffix.
  std::string_view suffix;
  /// A list of records that holds exactly one, of this name, as a body's centre of gravity does.
  std::string_view soleRecord;
};

/// A record's text is its fields joined by '$'; a list's text is its records joined by '#'.
struct RecordType {
  std::vector<Entry> fields;
  std::size_t nameField = 0;
  /// Where there is one, the record counts only while this field is "true".
  std::string_view enablingField;
};

enum class PortLayout {
  kFrames,      ///< one for each coordinate system
  kGround,      ///< one for joints and one for the environment block
  kEdge,        ///< B, F, and a further one for each sensor, actuator or bar
  kBar,         ///< L and R
  kAttachment,  ///< one, which leads to the block that is sensed or actuated
  kEnvironment  ///< one, which leads to a ground
};

/// Which of a machine's three engine blocks a signal passes through.
enum Stage { kKinematic, kDynamic, kEvent, kStageCount };

/// What a sensor puts out while the switch of this name is on.
struct SensorOutput {
  std::string_view name;
  int width = 1;
  Stage stage = kKinematic;
  std::string_view primitives;  ///< the initials of the joint primitives that offer it; empty: no matter
};

struct BlockClass {
  std::string_view name;
  PortLayout ports = PortLayout::kAttachment;
  std::vector<Entry> parameters;
  bool takesSignal = false;
  std::vector<SensorOutput> outputs;  ///< in the order of their columns
};

std::span<const BlockClass> blockLibrary();

/// Null when the library has no such class.
const BlockClass* findBlockClass(std::string_view name);

/// Null when there is no entry of that name.
const Entry* findEntry(const std::vector<Entry>& entries, std::string_view name);

}  // namespace host
