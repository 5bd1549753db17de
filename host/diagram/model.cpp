#include "host/diagram/model.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <numerion/kub.h>
#include <numerion/xo.h>

#include "host/diagram/compilation.h"
#include "host/diagram/domain.h"
#include "host/diagram/error.h"
#include "host/diagram/networks.h"

namespace host {
namespace {

constexpr std::size_t kLongestName = 63;

bool isIdentifier(std::string_view name) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  const auto fits = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); };
  return !name.empty() && isLetter(name.front()) && std::ranges::all_of(name, fits);
}

/// A model's name goes into the names of generated C functions, and heads the path of each of its blocks.
std::string availableName(const std::string& name, const std::string& source) {
  if (!isIdentifier(name) || name.size() > kLongestName) {
    throw Error(source + ": the name " + inQuotes(name) + " must be a C identifier of at most " +
                std::to_string(kLongestName) + " characters");
  }
  if (wbFindObject(name) != nullptr) {
    throw Error(source + ": a model named " + inQuotes(name) + " is already open");
  }
  return name;
}

XORef createObject(std::string_view className) {
  mechanicalDomain();
  const XOClass* objectClass = XOApplication::get("MECH").findClass(className);
  if (objectClass == nullptr) {
    throw Error("The mechanical domain has no class " + inQuotes(className) + ".");
  }
  return objectClass->createObject();
}

/// "Rod.CS1" or "Ground".
struct PortName {
  explicit PortName(std::string_view text) : block(text.substr(0, text.find('.'))) {
    if (block.size() + 1 < text.size()) {
      port = text.substr(block.size() + 1);
    } else {
      block = text;
    }
  }

  std::string_view block;
  std::string_view port;
};

template <class Predicate>
std::size_t eraseConnections(std::vector<Connection>& connections, Predicate selects) {
  for (const Connection& connection : connections) {
    if (selects(connection)) {
      --connection.ends[0]->connectionCount;
      --connection.ends[1]->connectionCount;
    }
  }
  return std::erase_if(connections, selects);
}

}  // namespace

Model::Model(const std::string& name, std::string source)
    : DiagramObject(availableName(name, source)), source_(std::move(source)) {
  modelEnvironment_ = createObject("ModelEnvironment");
  machineEnvironment_ = createObject("MachineEnvironment");
}

Model::~Model() {
  try {
    close();
  } catch (const std::exception& error) {
    kubWarnMsgTxt(printableText(error));
  }
}

Block& Model::block(std::string_view name) const {
  auto* found = dynamic_cast<Block*>(wbFindObject(fullName() + '/' + std::string(name)));
  if (found == nullptr) {
    refuse("unknown block " + inQuotes(name));
  }
  return *found;
}

void Model::addBlock(const std::string& name, std::string_view json) {
  beginEdit();
  createBlock(name, parseJson(json, source_));
}

void Model::createBlock(const std::string& name, const Json& parameters) {
  if (wbFindObject(fullName() + '/' + name) != nullptr) {
    refuse("there is already a block " + inQuotes(name));
  }
  blocks_.push_back(std::make_unique<Block>(*this, name, parameters));
}

void Model::removeBlock(std::string_view name) {
  beginEdit();
  Block* removed = &block(name);
  eraseConnections(connections_, [&](const Connection& connection) {
    return &connection.ends[0]->block() == removed || &connection.ends[1]->block() == removed;
  });
  removed->retire();
  const auto owner = std::ranges::find(blocks_, removed, &std::unique_ptr<Block>::get);
  removedBlocks_.push_back(std::move(*owner));
  blocks_.erase(owner);
}

void Model::setParameter(std::string_view block, const std::string& parameter, std::string_view json) {
  beginEdit();
  this->block(block).set(parameter, parseJson(json, source_));
}

void Model::connect(const std::string& port, const std::string& otherPort) {
  beginEdit();
  const PortName first(port);
  const PortName second(otherPort);
  Block& firstBlock = block(first.block);
  Block& secondBlock = block(second.block);
  Port& a = firstBlock.port(first.port, secondBlock);
  Port& b = secondBlock.port(second.port, firstBlock);
  if (!mechanicalDomain().allowsJoin(a.type(), b.type())) {
    throw Error(source_ + ": " + inQuotes(port) + " (a port of type " + inQuotes(a.type()) + ") cannot be joined to " +
                    inQuotes(otherPort) + " (type " + inQuotes(b.type()) + ")",
                {firstBlock.fullName(), secondBlock.fullName()});
  }
  connections_.push_back({{&a, &b}, {port, otherPort}});
  ++a.connectionCount;
  ++b.connectionCount;
}

void Model::disconnect(const std::string& port, const std::string& otherPort) {
  beginEdit();
  const auto joinsThem = [&](const Connection& connection) {
    return std::ranges::is_permutation(connection.names, std::array{port, otherPort});
  };
  if (eraseConnections(connections_, joinsThem) == 0) {
    refuse(inQuotes(port) + " is not connected to " + inQuotes(otherPort));
  }
}

void Model::rename(const std::string& name) {
  beginEdit();
  if (name != fullName()) {
    setFullName(availableName(name, source_));
    for (const auto& block : blocks_) {
      block->updatePath();
    }
  }
}

void Model::setSolver(std::string_view json) {
  beginEdit();
  readSolver(parseJson(json, source_));
}

void Model::setSwitch(const std::string& name, bool on) {
  if (modelEnvironment_->getClass().findProperty(name) == nullptr) {
    refuse("\"settings\": unknown key " + inQuotes(name));
  }
  modelEnvironment_->set(name, nyCreateString(on ? "on" : "off").get());
}

void Model::update() { Compilation(*this, Compilation::Purpose::kUpdate).end(); }

void Model::clearMachines() {
  requireIdle();
  sendRecordCommand("clear");
}

void Model::close() {
  if (closed_) {
    return;
  }
  requireIdle();
  closed_ = true;
  // The viewer goes first, while the domain still knows the model, but its failure must not keep the machines alive.
  try {
    closeViewer();
  } catch (...) {
    sendRecordCommand("remove");
    throw;
  }
  sendRecordCommand("remove");
}

std::vector<std::vector<NyPtr>> Model::backDoor(NyArgs inputs, int outputCount) {
  requireIdle();
  std::vector<std::vector<NyPtr>> results;
  for (const std::unique_ptr<Network>& network : findNetworks(*this)) {
    std::vector<nyArray*> slots(outputCount);
    QVBackDoor request{0, outputCount, slots.data(), static_cast<int>(inputs.size()), inputs.data()};
    network->data.backDoor = &request;
    const std::vector<WBError> errors = callDomain(mechanicalDomain().callbacks.compileMachine, &network->data);
    results.emplace_back(slots.begin(), slots.end());
    if (!errors.empty()) {
      throw Error(errors);
    }
  }
  return results;
}

NyPtr Model::fetch(std::string_view name) const {
  if (hqStrcmpi(name, "Name") == 0) {
    return nyCreateString(fullName());
  }
  if (hqStrcmpi(name, "SimulationMode") == 0) {
    return nyCreateString(simulationMode);
  }
  if (hqStrcmpi(name, "SimulationStatus") == 0) {
    return nyCreateString(compilation_ == nullptr ? "stopped" : compilation_->status());
  }
  return nullptr;
}

void Model::refuse(const std::string& reason) const { throw Error(source_ + ": " + reason); }

void Model::requireIdle() const {
  if (closed_ || compilation_ != nullptr) {
    throw Error("The model " + inQuotes(fullName()) + (closed_ ? " is closed." : " is running."));
  }
}

void Model::beginEdit() {
  requireIdle();
  dirty = true;
}

void Model::sendViewerMessage(std::string_view className) {
  try {
    const XORef message = createObject(className);
    message->getClass().invoke("send", {nyCreateObject(message).get(), nyCreateDoubleScalar(handle()).get()});
  } catch (const NumerionError& error) {
    throw Error(error.what());
  }
}

void Model::sendRecordCommand(std::string_view command) {
  try {
    inRun("feature", {nyCreateString("TorvaneChecksum").get(), nyCreateString(command).get(),
                      nyCreateDoubleScalar(handle()).get()});
  } catch (const NumerionError& error) {
    throw Error(error.what());
  }
}

}  // namespace host
