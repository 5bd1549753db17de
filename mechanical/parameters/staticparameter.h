// How a block class declares its structural settings, and how each kind is read from its dialog value.
#pragma once

#include <numerion/ny.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "mechanical/parameters/staticdata.h"

namespace mech {

/// A block's evaluated dialog values by name. The host owns them.
using ParameterValues = std::map<std::string, const nyArray*, std::less<>>;

/// The value of a parameter that the host must have supplied.
const nyArray* findParameterValue(const ParameterValues& pvMap, std::string_view name);

class StaticParameter;

struct StaticParameterEntry {
  std::string name;
  int dialogIndex = 0;
  const StaticParameter* kind = nullptr;
};

/// A kind of static parameter. The dialogs offer only valid values, so any other is an internal error.
class StaticParameter {
 public:
  virtual ~StaticParameter() = default;
  virtual std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                                 const ParameterValues& pvMap) const = 0;
};

/// A kind whose dialog value is a text.
class StringStaticParameter : public StaticParameter {
 public:
  std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                         const ParameterValues& pvMap) const final;
  virtual std::unique_ptr<StaticData> fromString(const StaticParameterEntry& entry, const std::string& text) const = 0;
};

/// The text itself, as StringData.
class StringParameter final : public StringStaticParameter {
 public:
  static const StringParameter* instance();
  std::unique_ptr<StaticData> fromString(const StaticParameterEntry& entry, const std::string& text) const override;
};

/// One of a list of texts, whatever its case, as the IntegerData that the list gives it.
class EnumStrParameter final : public StringStaticParameter {
 public:
  struct Choice {
    template <class Value>
    Choice(std::string_view text, Value value) : text(text), value(static_cast<int>(value)) {}

    std::string_view text;
    int value;
  };

  EnumStrParameter(std::initializer_list<Choice> choices = {});

  void addEntry(std::string_view text, int value);
  std::unique_ptr<StaticData> fromString(const StaticParameterEntry& entry, const std::string& text) const override;

 private:
  std::map<std::string, int> fTable;
};

/// BooleanData: whether the text is exactly "on".
class OnOffBooleanParameter final : public StringStaticParameter {
 public:
  static const OnOffBooleanParameter* instance();
  std::unique_ptr<StaticData> fromString(const StaticParameterEntry& entry, const std::string& text) const override;
};

/// BooleanData: whether the text is exactly "true".
class TrueFalseBooleanParameter final : public StringStaticParameter {
 public:
  static const TrueFalseBooleanParameter* instance();
  std::unique_ptr<StaticData> fromString(const StaticParameterEntry& entry, const std::string& text) const override;
};

/// IntegerData: the first element, truncated.
class IntegerParameter final : public StaticParameter {
 public:
  static const IntegerParameter* instance();
  std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                         const ParameterValues& pvMap) const override;
};

/// DoubleData: the first element.
class DoubleParameter final : public StaticParameter {
 public:
  static const DoubleParameter* instance();
  std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                         const ParameterValues& pvMap) const override;
};

/// DoubleArrayData: every element, column by column. There may be none.
class DoubleArrayParameter final : public StaticParameter {
 public:
  static const DoubleArrayParameter* instance();
  std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                         const ParameterValues& pvMap) const override;
};

/// The static parameters of a block class.
class StaticParameterTable {
 public:
  StaticParameterTable(std::initializer_list<StaticParameterEntry> entries = {});

  /// The kind must outlive the table.
  void add(std::string name, int dialogIndex, const StaticParameter* kind);

  /// Reads one block: child i is the parameter of dialog index i.
  std::unique_ptr<CompoundStaticData> build(const ParameterValues& pvMap) const;

 private:
  std::vector<StaticParameterEntry> fEntries;
  int fSize = 0;
};

}  // namespace mech
