/*
 * Holds one block of a model as the texts of its parameters, checks each change to them, and
 * answers the plug-ins' questions about it. The constructor lays down the class's defaults and
 * applies the model file's values over them; later changes from the plug-ins come through `store`.
 * Both ways meet in `setText`, which checks the records again and marks the evaluated values as
 * out of date. `evaluateParameters` then turns the texts into arrays, and `visitParameters` hands
 * these out. The texts stand in the order of the class's parameters, so one index serves both
 * lists.
 */
#include "host/diagram/block.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include <numerion/hq.h>

#include "host/diagram/dialog.h"
#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"

namespace host {
namespace {

constexpr std::string_view kClassName = "ClassName";
constexpr std::string_view kSignal = "Signal";

/// The tags of the ports on the left and the right side of a block that has two sides.
std::vector<std::string_view> sideTags(PortLayout layout) {
  // The order matters: `portHandles` puts the first tag under "LConn" and the second under
  // "RConn".
  switch (layout) {
    case PortLayout::kEdge: return {"B", "F"};
    case PortLayout::kBar: return {"L", "R"};
    default: return {};
  }
}

template <class Range>
auto findIgnoringCase(Range& range, std::string_view name) {
  return std::ranges::find_if(range, [&](const auto& element) { return hqStrcmpi(element.name, name) == 0; });
}

/// Calls `visit` for each record that counts, in every list of records.
template <class Visitor>
void forEachRecord(const BlockClass& blockClass, const std::vector<std::string>& texts, Visitor visit) {
  // The two lists must run in parallel. Records that are switched off are passed over, so their
  // names and numbers count nowhere that this is used.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (const RecordType* type = blockClass.parameters[i].recordType) {
      for (const Record& record : splitRecords(*type, texts[i])) {
        if (record.enabled()) {
          visit(record);
        }
      }
    }
  }
}

/// Calls `visit` with the name and the text of each parameter that stands for a record's numbers, such as "CS1Pos".
template <class Visitor>
void forEachRecordParameter(const BlockClass& blockClass, const std::vector<std::string>& texts, Visitor visit) {
  forEachRecord(blockClass, texts, [&](const Record& record) {
    for (std::size_t i = 0; i < record.type->fields.size(); ++i) {
      if (const std::string_view suffix = record.type->fields[i].suffix; !suffix.empty()) {
        visit(std::string(record.name()).append(suffix), record.fields[i]);
      }
    }
  });
}

}  // namespace

Model& Port::model() { return block_.model(); }

// A port answers only for its tag, whatever the case of the letters; another name gives null.
NyPtr Port::fetch(std::string_view name) const { return hqStrcmpi(name, "Tag") == 0 ? nyCreateString(tag_) : nullptr; }

Block::Block(Model& model, std::string name, const Json& parameters)
    : DiagramObject(model.fullName() + '/' + name), model_(model), name_(std::move(name)) {
  // A connection names a port as the block's name, a dot and the tag, so a dot within the name
  // would make that ambiguous.
  if (name_.empty() || name_.find('.') != std::string::npos) {
    refuse("a block's name must not be empty or hold a \".\"");
  }
  if (!parameters.is_object() || !parameters.contains(kClassName) || !parameters[kClassName].is_string()) {
    refuse("a block must be an object with a text under " + inQuotes(kClassName));
  }
  const auto& className = parameters[kClassName].get_ref<const std::string&>();
  class_ = findBlockClass(className);
  if (class_ == nullptr) {
    refuse("unknown class " + inQuotes(className));
  }

  // Every parameter gets its default first, so that each has a text at its own index before any
  // value is set.
  for (const Entry& entry : class_->parameters) {
    texts_.emplace_back(entry.defaultText);
  }
  // The side ports exist from here on; `port` and `portHandles` look them up without checking that
  // they were found.
  for (const std::string_view tag : sideTags(class_->ports)) {
    taggedPort(tag, class_->ports == PortLayout::kEdge ? kFramePort : kAttachmentPort);
  }
  // The default texts may hold records too. Without this call their names would be unknown to
  // `port` in a block that sets no records of its own.
  checkRecords();
  for (const auto& [parameter, value] : parameters.get_ref<const Json::object_t&>()) {
    if (parameter != kClassName) {
      set(parameter, value);
    }
  }
}

const std::string& Block::text(std::string_view parameter) const {
  const Entry* entry = findEntry(class_->parameters, parameter);
  if (entry == nullptr) {
    refuse("unknown parameter " + inQuotes(parameter));
  }
  // The entry lies within the class's own list, so its distance from the start is the index of its
  // text.
  return texts_[entry - class_->parameters.data()];
}

void Block::set(const std::string& parameter, const Json& value) {
  // Only a class that takes a signal treats this name specially; for another class it is looked up
  // like any parameter.
  if (parameter == kSignal && class_->takesSignal) {
    setSignal(value);
    return;
  }
  const Entry* entry = findEntry(class_->parameters, parameter);
  if (entry == nullptr) {
    refuse("unknown parameter " + inQuotes(parameter) + " for the class " + inQuotes(class_->name));
  }
  // A value that does not suit its entry is reported as an invalid argument, which knows nothing
  // of the block; it is told again here with the block's name.
  try {
    setText(*entry, dialogText(*entry, value));
  } catch (const std::invalid_argument& error) {
    refuse(error.what());
  }
}

void Block::setSignal(const Json& value) {
  const auto fits = [](const Json& entry) { return entry.is_number() || entry.is_string(); };
  // The whole list is checked before the old signal is cleared, so a refusal leaves that signal as
  // it was. An empty list is accepted.
  if (!value.is_array() || !std::ranges::all_of(value, fits)) {
    refuse(inQuotes(kSignal) + " must be a list of numbers and expressions");
  }
  signal_.clear();
  for (const Json& entry : value) {
    signal_.push_back(entry.is_number() ? SignalEntry(entry.get<double>()) : SignalEntry(entry.get<std::string>()));
  }
}

// The entry must be the element of the class's list itself, not a copy, since its address gives
// the index.
void Block::setText(const Entry& entry, std::string text) {
  std::string& stored = texts_[&entry - class_->parameters.data()];
  // The new text goes in first because `checkRecords` reads the stored texts. After the swap
  // `text` holds the old one, which a refusal puts back.
  stored.swap(text);
  try {
    if (entry.recordType != nullptr) {
      checkRecords();
    }
  } catch (const Error&) {
    stored.swap(text);
    throw;
  }
  // The values already evaluated stay as they are until the next `evaluateParameters`.
  evaluated_ = false;
}

/// Refuses what a dialog would not offer: a choice of a record that is not in its list, a list that does not hold the
/// one record that it must, a name that the plug-in cannot look up. Texts written by the plug-ins arrive here
/// unchecked.
void Block::checkRecordChoices() const {
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    const Entry& entry = class_->parameters[i];
    if (entry.recordType == nullptr) {
      continue;
    }
    // Records that are switched off are checked here as well, unlike in `checkRecords`.
    const std::vector<Record> records = splitRecords(*entry.recordType, texts_[i]);
    if (!entry.soleRecord.empty() && (records.size() != 1 || records.front().name() != entry.soleRecord)) {
      refuse(inQuotes(entry.name) + " must hold one record, named " + inQuotes(entry.soleRecord));
    }
    for (const Record& record : records) {
      // The plug-in finds a record's numbers by a name that is a C string.
      if (record.name().find('\0') != std::string_view::npos) {
        refuse("the name of a record in " + inQuotes(entry.name) + " holds a NUL character");
      }
      for (std::size_t f = 0; f < std::min(record.fields.size(), entry.recordType->fields.size()); ++f) {
        const Entry& field = entry.recordType->fields[f];
        const std::string_view value = record.fields[f];
        // The comparison is exact: "True" is refused where "true" is offered. A field without a
        // list of choices takes any text.
        const bool offered =
            field.kind == EntryKind::kTrueFalse
                ? value == "true" || value == "false"
                : field.choices.empty() || std::ranges::find(field.choices, value) != field.choices.end();
        if (!offered) {
          refuse(inQuotes(field.name) + " in " + inQuotes(entry.name) + " cannot be " + inQuotes(value));
        }
      }
    }
  }
}

// Names are compared across all the record parameters of the block together, not within each one.
void Block::checkRecords() {
  checkRecordChoices();
  std::vector<std::string> names;
  forEachRecord(*class_, texts_, [&](const Record& record) {
    // Two initial conditions for one primitive are for the plug-in to report.
    if (record.type->enablingField.empty()) {
      names.emplace_back(record.name());
    }
  });
  // Sorting brings equal names side by side: CS2, CS1, CS2 becomes CS1, CS2, CS2. The binary
  // searches below and in `port` need the order too.
  std::ranges::sort(names);
  if (const auto repeated = std::ranges::adjacent_find(names); repeated != names.end()) {
    refuse("two records have the name " + inQuotes(*repeated));
  }
  // A frame's port may lose its record only while nothing is connected to it.
  for (const auto& [tag, port] : ports_) {
    if (class_->ports == PortLayout::kFrames && port.connectionCount > 0 && !std::ranges::binary_search(names, tag)) {
      refuse("the coordinate system " + inQuotes(tag) + " is still connected");
    }
  }
  // The names are replaced only after every check has passed, so a refused change leaves the
  // former list in force.
  recordNames_ = std::move(names);
}

// Finds the port that a connection means, making it where needed. With no name given, the block's
// layout decides, and for a ground also what lies at the far end.
Port& Block::port(std::string_view portName, const Block& farBlock) {
  const PortLayout layout = class_->ports;
  if (!portName.empty()) {
    // A frame's port is made when a connection first names it, provided that an enabled record has
    // that name.
    if (layout == PortLayout::kFrames && std::ranges::binary_search(recordNames_, portName)) {
      return taggedPort(portName, kFramePort);
    }
    if (std::ranges::count(sideTags(layout), portName) == 0) {
      refuse("unknown port " + inQuotes(portName));
    }
    return ports_.find(portName)->second;
  }

  switch (layout) {
    case PortLayout::kGround:
      return farBlock.blockClass().ports == PortLayout::kEnvironment ? taggedPort("Env", kEnvironmentPort)
                                                                     : taggedPort("GND", kFramePort);
    // Each unnamed connection to an edge makes a new port. With only B and F there are two ports,
    // so the first is S1; with three the next is S2.
    case PortLayout::kEdge: return taggedPort('S' + std::to_string(ports_.size() - 1), kAttachmentPort);
    case PortLayout::kAttachment: return taggedPort("S", kAttachmentPort);
    case PortLayout::kEnvironment: return taggedPort("Env", kEnvironmentPort);
    // These layouts offer more than one port to choose from, so a connection without a name is
    // refused.
    case PortLayout::kFrames:
    case PortLayout::kBar: break;
  }
  refuse("a connection must name one of its ports, as in " +
         inQuotes(name_ + (layout == PortLayout::kBar ? ".L" : ".CG")));
}

// A port that already has this tag is returned as it stands, and the type is then ignored.
Port& Block::taggedPort(std::string_view tag, std::string_view type) {
  return ports_.try_emplace(std::string(tag), *this, std::string(tag), type).first->second;
}

void Block::refuse(const std::string& reason) const {
  throw Error(model_.source() + ": block " + inQuotes(name_) + ": " + reason, {fullName()});
}

// The full name holds a copy of the model's name, so this must be called after that name changes.
void Block::updatePath() { setFullName(model_.fullName() + '/' + name_); }

// The first match wins, in the order of the checks below; a name that nothing matches gives null.
// Parameters are given as their texts, not as evaluated numbers.
NyPtr Block::fetch(std::string_view name) const {
  if (hqStrcmpi(name, "PortHandles") == 0) {
    return portHandles();
  }
  if (hqStrcmpi(name, "Name") == 0) {
    return nyCreateString(name_);
  }
  if (hqStrcmpi(name, kClassName) == 0) {
    return nyCreateString(class_->name);
  }
  if (const auto entry = findIgnoringCase(class_->parameters, name); entry != class_->parameters.end()) {
    return nyCreateString(texts_[entry - class_->parameters.begin()]);
  }
  if (const auto note = findIgnoringCase(notes_, name); note != notes_.end()) {
    // The caller gets a copy, so a later `store` under the same name does not touch it.
    return nyDuplicateArray(note->value.get());
  }
  NyPtr found;
  // Unlike the lookups above, this one heeds the case of letters. The visit runs to its end, so
  // the last of several matches is returned.
  forEachRecordParameter(*class_, texts_, [&](const std::string& parameter, std::string_view text) {
    if (parameter == name) {
      found = nyCreateString(text);
    }
  });
  return found;
}

NyPtr Block::portHandles() const {
  const std::vector<std::string> fields{"LConn", "RConn"};
  const std::vector<std::string_view> tags = sideTags(class_->ports);
  NyPtr handles = nyCreateStructMatrix(1, 1, fields);
  for (std::size_t side = 0; side < fields.size(); ++side) {
    // A block without two sides gets an empty matrix in both fields.
    nySetField(
        handles.get(), 0, fields[side],
        tags.empty() ? nyCreateDoubleMatrix(0, 0) : nyCreateDoubleScalar(ports_.find(tags[side])->second.handle()));
  }
  return handles;
}

// A parameter's text goes through `setText`, so a bad record is refused, but not through
// `dialogText` as in `set`. Any other name is kept as a note, which `fetch` gives back and which
// does not make the evaluated values out of date.
void Block::store(std::string_view name, const nyArray* value) {
  if (const auto entry = findIgnoringCase(class_->parameters, name); entry != class_->parameters.end()) {
    if (!nyIsChar(value)) {
      refuse(inQuotes(name) + " must be given as a text");
    }
    setText(*entry, nyArrayToString(value));
  } else if (const auto note = findIgnoringCase(notes_, name); note != notes_.end()) {
    note->value = nyDuplicateArray(value);
  } else {
    notes_.push_back({std::string(name), nyDuplicateArray(value)});
  }
}

void Block::evaluateParameters() {
  if (evaluated_) {
    return;
  }
  // A refusal partway leaves the list incomplete, but the flag is set only at the end, so the next
  // call starts afresh.
  values_.clear();
  values_.push_back({std::string(kClassName), nyCreateString(class_->name)});
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    const Entry& entry = class_->parameters[i];
    values_.push_back({std::string(entry.name), entry.kind == EntryKind::kNumbers ? evaluate(entry.name, texts_[i])
                                                                                  : nyCreateString(texts_[i])});
  }
  // The numbers of enabled records follow under their joined names, beside the whole text of the
  // parameter that holds them.
  forEachRecordParameter(*class_, texts_, [&](const std::string& parameter, std::string_view text) {
    values_.push_back({parameter, evaluate(parameter, text)});
  });
  evaluated_ = true;
}

NyPtr Block::evaluate(std::string_view name, std::string_view text) const {
  NyPtr value = parseMatrix(text);
  if (!value) {
    refuse(inQuotes(name) + " must be numbers, not " + inQuotes(text));
  }
  return value;
}

// Call `evaluateParameters` first; otherwise the callback gets nothing, or the values from before
// the last change. The arrays remain the block's, and the next evaluation discards them.
void Block::visitParameters(QVBlockDataCallback callback, void* context) const {
  for (const auto& [name, value] : values_) {
    callback(name.c_str(), value.get(), context);
  }
}

}  // namespace host
