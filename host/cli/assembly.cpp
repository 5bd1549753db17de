#include <numerion/kub.h>
#include <numerion/xo.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"

namespace host {
namespace {

/// The properties that the outline follows downwards.
constexpr std::string_view kBranches[] = {"subsystem", "bodies", "joints", "grounds",  "subsystems", "connectionPorts",
                                          "frames",    "frame",  "base",   "follower", "primitives"};

/// The lead bytes of well-formed UTF-8 characters of two bytes or more, with the range that the second byte must lie
/// in: narrower after some leads, which rules out overlong forms, surrogates and values beyond U+10FFFF.
struct Utf8Lead {
  unsigned char first = 0;
  unsigned char last = 0;
  size_t length = 0;
  unsigned char secondLow = 0;
  unsigned char secondHigh = 0;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};

/// The length of the well-formed UTF-8 character of two bytes or more that `text` begins with; 0 when there is none.
size_t multibyteLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte(0) < lead.first || byte(0) > lead.last) continue;
    if (text.size() < lead.length || byte(1) < lead.secondLow || byte(1) > lead.secondHigh) return 0;
    for (size_t i = 2; i < lead.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return lead.length;
  }
  return 0;
}

void appendEscaped(std::string& printed, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  switch (byte) {
    case '\n': printed += "\\n"; break;
    case '\r': printed += "\\r"; break;
    case '\t': printed += "\\t"; break;
    default: printed.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 0xF]);
  }
}

/// `text` as a terminal may show it: a control character (C0, DEL or C1), or a byte that belongs to no well-formed
/// UTF-8 character, is escaped, as `\n`, `\r`, `\t` or `\xHH` for each of its bytes. A stray byte could be taken for a
/// C1 control by a terminal that reads bytes as characters.
std::string printable(std::string_view text) {
  const auto plain = [](char c) { return c >= ' ' && c < '\x7F'; };
  if (std::ranges::all_of(text, plain)) return std::string(text);

  std::string printed;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : multibyteLength(text.substr(i));
    const bool isC1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    const bool shown = length == 1 ? plain(text[i]) : length > 1 && !isC1;
    const std::string_view character = text.substr(i, std::max<size_t>(length, 1));
    if (shown) {
      printed.append(character);
    } else {
      for (const char part : character) appendEscaped(printed, static_cast<unsigned char>(part));
    }
    i += character.size();
  }
  return printed;
}

bool has(const XOInterface& object, std::string_view property) {
  return object.getClass().findProperty(property) != nullptr;
}

std::string textOf(const XOInterface& object, std::string_view property) {
  return printable(nyArrayToString(object.get(property).get()));
}

std::string nameOf(const XOInterface& object) { return textOf(object, has(object, "name") ? "name" : "modelName"); }

/// The names of an object's owners and its own, without the document's.
void writePath(Output& output, const XOInterface& object) {
  const XORef& owner = object.parent();
  if (owner && has(*owner, "name")) {
    writePath(output, *owner);
    output.write("/");
  }
  output.write(nameOf(object));
}

/// One line: a joint's side by what it is connected to, anything else by class and name.
void writeHeadline(Output& output, const XOInterface& object, std::string_view role) {
  if (has(object, "connection")) {
    const NyPtr target = object.get("connection");
    output.write(std::string(role) + " -> ");
    if (nyIsEmpty(target.get())) {
      output.write("nothing");
    } else {
      writePath(output, *nyGetObjects(target.get())[0]);
    }
    return;
  }
  std::string line = object.getClass().name() + ' ' + inQuotes(nameOf(object));
  if (has(object, "mass")) {
    const std::string units = textOf(object, "massUnits");
    line += ", mass " + formatNumber(nyGetScalar(object.get("mass").get())) + (units.empty() ? "" : ' ' + units);
  }
  output.write(line);
}

/// Writes the outline as it is made: many sides may name the same long path, and together they can be far larger than
/// the document.
void writeOutline(Output& output, const XOInterface& object, std::string_view role, size_t depth) {
  output.write(std::string(2 * depth, ' '));
  writeHeadline(output, object, role);
  output.write("\n");
  for (const std::string_view branch : kBranches) {
    if (!has(object, branch)) continue;
    const NyPtr children = object.get(branch);
    for (const XORef& child : nyGetObjects(children.get())) writeOutline(output, *child, branch, depth + 1);
  }
}

void outlineDocument(const Arguments& arguments) {
  const KubPlugin plugin("geomport");
  const XOClass& xmlClass = *XOApplication::get("geomport").findClass("xml");
  const NyPtr xml = nyCreateObject(xmlClass.createObject());

  // "parse" gives no reason for a failure.
  if (!std::ifstream(arguments.input)) throw Error(arguments.input + ": the file cannot be opened");
  const NyPtr document = xmlClass.invoke("parse", {xml.get(), nyCreateString(arguments.input).get()});
  if (nyIsEmpty(document.get())) throw Error(arguments.input + ": not a valid CAD-assembly document");

  if (arguments.out) xmlClass.invoke("emit", {xml.get(), document.get(), nyCreateString(*arguments.out).get()});

  Output output;
  writeOutline(output, *nyGetObjects(document.get())[0], "side", 0);
  output.close();
}

}  // namespace

void assemblyCommand(const Arguments& arguments) {
  // File names and the plug-in's messages may hold control characters too.
  try {
    outlineDocument(arguments);
  } catch (const Error& error) {
    std::vector<WBError> entries = error.entries();
    for (WBError& entry : entries) {
      entry.message = printable(entry.message);
      for (std::string& block : entry.blocks) block = printable(block);
    }
    throw Error(std::move(entries));
  } catch (const GenericException& error) {
    throw Error(printable(error.what()));
  }
}

}  // namespace host
