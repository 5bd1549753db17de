#include <numerion/kub.h>
#include <numerion/xo.h>

#include <algorithm>
#include <fstream>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"

namespace host {
namespace {

/// The properties that the outline follows downwards.
constexpr std::string_view kBranches[] = {"subsystem", "bodies", "joints", "grounds",  "subsystems", "connectionPorts",
                                          "frames",    "frame",  "base",   "follower", "primitives"};

bool has(const XOInterface& object, std::string_view property) {
  return object.getClass().findProperty(property) != nullptr;
}

std::string textOf(const XOInterface& object, std::string_view property) {
  return nyArrayToString(object.get(property).get());
}

std::string nameOf(const XOInterface& object) { return textOf(object, has(object, "name") ? "name" : "modelName"); }

/// The names of an object's owners and its own, without the document's.
std::string pathOf(const XOInterface& object) {
  const XORef& owner = object.parent();
  return owner && has(*owner, "name") ? pathOf(*owner) + '/' + nameOf(object) : nameOf(object);
}

/// One line: a joint's side by what it is connected to, anything else by class and name.
std::string headline(const XOInterface& object, std::string_view role) {
  if (has(object, "connection")) {
    const NyPtr target = object.get("connection");
    return std::string(role) + " -> " + (nyIsEmpty(target.get()) ? "nothing" : pathOf(*nyGetObjects(target.get())[0]));
  }
  std::string line = object.getClass().name() + ' ' + inQuotes(nameOf(object));
  if (has(object, "mass")) {
    const std::string units = textOf(object, "massUnits");
    line += ", mass " + formatNumber(nyGetScalar(object.get("mass").get())) + (units.empty() ? "" : ' ' + units);
  }
  return line;
}

void appendOutline(std::string& outline, const XOInterface& object, std::string_view role, size_t depth) {
  outline.append(2 * depth, ' ').append(headline(object, role)).append("\n");
  for (const std::string_view branch : kBranches) {
    if (!has(object, branch)) continue;
    const NyPtr children = object.get(branch);
    for (const XORef& child : nyGetObjects(children.get())) appendOutline(outline, *child, branch, depth + 1);
  }
}

}  // namespace

void assemblyCommand(const Arguments& arguments) {
  const KubPlugin plugin("geomport");
  const XOClass& xmlClass = *XOApplication::get("geomport").findClass("xml");
  const NyPtr xml = nyCreateObject(xmlClass.createObject());

  // "parse" gives no reason for a failure.
  if (!std::ifstream(arguments.input)) throw Error(arguments.input + ": the file cannot be opened");
  const NyPtr document = xmlClass.invoke("parse", {xml.get(), nyCreateString(arguments.input).get()});
  if (nyIsEmpty(document.get())) throw Error(arguments.input + ": not a valid CAD-assembly document");

  std::string outline;
  appendOutline(outline, *nyGetObjects(document.get())[0], "side", 0);
  if (arguments.out) xmlClass.invoke("emit", {xml.get(), document.get(), nyCreateString(*arguments.out).get()});

  Output output;
  output.write(outline);
  output.close();
}

}  // namespace host
