// Reading a Model from its JSON document.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {
namespace {

constexpr std::string_view kSections[] = {"name", "solver", "settings", "blocks", "connections"};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string readFile(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  const auto tooLarge = [&] {
    return Error(path.string() + ": holds more than " + kLargestInputText +
                 ", far more than any model, and is refused");
  };
  // A file tells its size; a pipe or a device only by what it gives.
  struct stat status{};
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uintmax_t>(status.st_size) > kLargestInput) {
    throw tooLarge();
  }
  std::string text;
  std::array<char, 1 << 16> chunk;
  while (file && std::feof(file.get()) == 0 && std::ferror(file.get()) == 0) {
    const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (text.size() + count > kLargestInput) {
      throw tooLarge();
    }
    text.append(chunk.data(), count);
  }
  if (!file || std::ferror(file.get()) != 0) {
    throw Error(path.string() + ": cannot be read: " + std::strerror(errno));
  }
  return text;
}

bool isPairOfTexts(const Json& value) {
  return value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string();
}

}  // namespace

std::unique_ptr<Model> Model::load(const std::filesystem::path& file) {
  try {
    return fromText(readFile(file), file.string());
  } catch (const std::bad_alloc&) {
    // As for a device that never ends, such as /dev/zero.
    throw Error(file.string() + ": not enough memory to read the model");
  }
}

std::unique_ptr<Model> Model::fromText(std::string_view text, const std::string& source) {
  const Json document = parseJson(text, source);
  if (!document.is_object()) {
    throw Error(source + ": a model must be a JSON object");
  }
  for (const auto& [key, value] : document.get_ref<const Json::object_t&>()) {
    if (std::ranges::count(kSections, key) == 0) {
      throw Error(source + ": unknown key " + inQuotes(key));
    }
  }
  if (!document.contains("name") || !document["name"].is_string()) {
    throw Error(source + ": a model needs a text under \"name\"");
  }
  auto model = std::make_unique<Model>(document["name"].get<std::string>(), source);
  model->read(document);
  return model;
}

void Model::read(const Json& document) {
  if (document.contains("solver")) {
    readSolver(document["solver"]);
  }
  if (document.contains("settings")) {
    readSwitches(document["settings"]);
  }
  if (!document.contains("blocks") || !document["blocks"].is_object()) {
    refuse("a model needs an object under \"blocks\"");
  }
  for (const auto& [name, parameters] : document["blocks"].get_ref<const Json::object_t&>()) {
    createBlock(name, parameters);
  }
  if (document.contains("connections")) {
    readConnections(document["connections"]);
  }
  dirty = false;
}

void Model::readSolver(const Json& solver) {
  try {
    solver_ = readSolverSettings(solver);
  } catch (const std::invalid_argument& error) {
    refuse(std::string("\"solver\": ") + error.what());
  }
}

void Model::readSwitches(const Json& switches) {
  if (!switches.is_object()) {
    refuse("\"settings\" must be an object");
  }
  for (const auto& [name, value] : switches.get_ref<const Json::object_t&>()) {
    if (!value.is_boolean()) {
      refuse("\"settings\": " + inQuotes(name) + " must be true or false");
    }
    setSwitch(name, value.get<bool>());
  }
}

void Model::readConnections(const Json& connections) {
  if (!connections.is_array()) {
    refuse("\"connections\" must be a list");
  }
  for (const Json& pair : connections) {
    if (!isPairOfTexts(pair)) {
      refuse("\"connections\": " + jsonLine(pair) + " is not a pair of ports");
    }
    connect(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
}

}  // namespace host
