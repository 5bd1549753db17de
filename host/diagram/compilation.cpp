/*
 * Takes one model through the domain's callbacks, from beginCompile through compileMachine for
 * each network to finishCompile and endCompile. The constructor does all but the last, and
 * conclude makes that one, whether it is reached from end, the destructor or a failed constructor.
 * The model's compilation_ pointer marks the compile as open; conclude clears it, so a second call
 * finds nothing to do and endCompile runs once.
 */
#include "host/diagram/compilation.h"

#include "host/diagram/domain.h"
#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {
namespace {

void throwIfAny(const std::vector<WBError>& errors) {
  if (!errors.empty()) {
    throw Error(errors);
  }
}

}  // namespace

Compilation::Compilation(Model& model, Purpose purpose) : model_(model), purpose_(purpose) {
  model.requireIdle();
  for (const auto& block : model.blocks()) {
    block->evaluateParameters();
    if (block->blockClass().ports == PortLayout::kGround) {
      clearMachineId(*block);
    }
  }
  networks_ = findNetworks(model);

  model.compilation_ = this;
  try {
    compile();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the compile has to be concluded here.
    failed = true;
    conclude();
    throw;
  }
}

void Compilation::compile() {
  const DomainCallbacks& domain = mechanicalDomain().callbacks;
  const char* name = model_.fullName().c_str();

  // The domain winds the compile up by itself when a network fails, so nothing but the end may follow a failure.
  qvSetHaveErrors(false);
  throwIfAny(callDomain(domain.beginCompile, name));
  for (const auto& network : networks_) {
    throwIfAny(callDomain(domain.compileMachine, &network->data));
  }
  throwIfAny(callDomain(domain.finishCompile, name));

  for (const auto& network : networks_) {
    if (std::optional<MachineDescription> machine = describeMachine(*network)) {
      machines_.push_back(std::move(*machine));
    }
  }
}

void Compilation::end() { throwIfAny(conclude()); }

std::vector<WBError> Compilation::conclude() {
  if (model_.compilation_ != this) {
    return {};
  }
  // The flag is raised for endCompile alone and lowered again afterwards.
  qvSetHaveErrors(failed);
  std::vector<WBError> errors = callDomain(mechanicalDomain().callbacks.endCompile, model_.fullName().c_str());
  qvSetHaveErrors(false);
  model_.compilation_ = nullptr;
  return errors;
}

}  // namespace host
