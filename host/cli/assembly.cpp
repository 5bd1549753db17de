#include <fcntl.h>
#include <numerion/kub.h>
#include <numerion/xo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text/printable.h"
#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"

namespace host {
namespace {

/// The properties that the outline follows downwards.
constexpr std::string_view kBranches[] = {"subsystem", "bodies", "joints", "grounds",  "subsystems", "connectionPorts",
                                          "frames",    "frame",  "base",   "follower", "primitives"};

bool has(const XOInterface& object, std::string_view property) {
  return object.getClass().findProperty(property) != nullptr;
}

std::string textOf(const XOInterface& object, std::string_view property) {
  return common::printable(nyArrayToString(object.get(property).get()));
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

/// The document where the plug-in is to read it, once it is known to hold no more than kLargestInput: a file where it
/// is; what a pipe or a device gives, copied into memory as a file of its own, since it can be read only once.
class Source {
 public:
  explicit Source(const std::string& path) : path_(path) {
    const int input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // "parse" gives no reason for a failure.
    if (input < 0) throw Error(path + ": the file cannot be opened");
    try {
      take(input);
    } catch (const Error&) {
      close(input);
      if (copy_ >= 0) close(copy_);
      throw;
    }
    close(input);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (copy_ >= 0) close(copy_);
  }

  const std::string& path() const { return path_; }

 private:
  void take(int input) {
    struct stat status{};
    if (fstat(input, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
      if (static_cast<std::uintmax_t>(status.st_size) > kLargestInput) throw tooLarge();
      return;
    }
    copy_ = memfd_create("document", MFD_CLOEXEC);
    if (copy_ < 0) throw unreadable();
    std::array<char, 1 << 16> chunk{};
    std::size_t copied = 0;
    for (ssize_t count = 0; (count = read(input, chunk.data(), chunk.size())) != 0;) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 || write(copy_, chunk.data(), count) != count) throw unreadable();
      copied += static_cast<std::size_t>(count);
      if (copied > kLargestInput) throw tooLarge();
    }
    path_ = "/proc/self/fd/" + std::to_string(copy_);
  }

  Error unreadable() const { return Error(path_ + ": cannot be read: " + std::strerror(errno)); }
  Error tooLarge() const {
    return Error(path_ + ": holds more than " + kLargestInputText +
                 ", far more than any CAD-assembly document, and is refused");
  }

  std::string path_;
  int copy_ = -1;
};

void outlineDocument(const Arguments& arguments) {
  const KubPlugin plugin("geomport");
  const XOClass& xmlClass = *XOApplication::get("geomport").findClass("xml");
  const NyPtr xml = nyCreateObject(xmlClass.createObject());

  const Source source(arguments.input);
  const NyPtr document = xmlClass.invoke("parse", {xml.get(), nyCreateString(source.path()).get()});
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
      entry.message = common::printable(entry.message);
      for (std::string& block : entry.blocks) block = common::printable(block);
    }
    throw Error(std::move(entries));
  } catch (const GenericException& error) {
    throw Error(common::printable(error.what()));
  }
}

}  // namespace host
