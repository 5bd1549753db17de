#include "host/scripts/diagram_functions.h"

#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <numerion/switches.h>

#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {
namespace {

/// Stands for the host itself, above all models.
constexpr double kRootHandle = 0;

template <class Wanted>
Wanted& require(WBObject* object, const char* otherwise) {
  auto* found = dynamic_cast<Wanted*>(object);
  if (found == nullptr) {
    nyErrMsgTxt(otherwise);
  }
  return *found;
}

/// One value stands for itself, and any other number of them make a cell.
NyPtr oneOrCell(std::vector<NyPtr> values) {
  if (values.size() == 1) {
    return std::move(values.front());
  }
  NyPtr cell = nyCreateCellMatrix(values.size(), 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    nySetCell(cell.get(), i, std::move(values[i]));
  }
  return cell;
}

NyPtr fetch(const DiagramObject& object, const std::string& name) {
  NyPtr value = hqStrcmpi(name, "Handle") == 0 ? nyCreateDoubleScalar(object.handle()) : object.fetch(name);
  if (!value) {
    nyErrMsgTxt("There is no parameter " + inQuotes(name) + " in " + inQuotes(object.fullName()) + ".");
  }
  return value;
}

/// (path or handles, name)
void propfetch(const InCall& call) {
  const std::string name = call.text(1);
  std::vector<NyPtr> values;
  if (nyIsFullDouble(call.input(0))) {
    for (const double handle : nyGetDoubles(call.input(0))) {
      values.push_back(fetch(require<DiagramObject>(wbFindObject(handle), "Invalid handle."), name));
    }
  } else {
    values.push_back(fetch(objectOf(call.input(0)), name));
  }
  call.setResult(oneOrCell(std::move(values)));
}

/// (path or handle, name, text). The root's "CurrentSystem" means nothing without an editor.
void propstore(const InCall& call) {
  if (nyIsChar(call.input(0)) || call.number(0) != kRootHandle) {
    require<Block>(&objectOf(call.input(0)), "Only a block's parameters can be stored.")
        .store(call.text(1), call.input(2));
  }
}

void diagroot(const InCall& call) { call.setResult(nyCreateDoubleScalar(objectOf(call.input(0)).model().handle())); }

void blockpath(const InCall& call) { call.setResult(nyCreateString(objectOf(call.input(0)).fullName())); }

/// (function, inputs...). A function is given by its name; an empty array is one that does nothing.
void callfun(const InCall& call) {
  if (!nyIsEmpty(call.input(0))) {
    inCallFcn(call.outputs.first(call.outputCount), call.inputs.subspan(1), call.text(0));
  }
}

/// (model, command, arguments...). With several networks, each output is a cell of their answers.
void backDoor(const InCall& call) {
  Model& model = objectOf(call.input(0)).model();
  std::vector<std::vector<NyPtr>> answers = model.backDoor(call.inputs.subspan(1), call.outputCount);
  for (int i = 0; i < call.outputCount; ++i) {
    std::vector<NyPtr> values;
    values.reserve(answers.size());
    for (std::vector<NyPtr>& answer : answers) {
      values.push_back(std::move(answer[i]));
    }
    call.outputs[i] = oneOrCell(std::move(values));
  }
}

}  // namespace

void defineDiagramFunctions() {
  inDefineFunction("propfetch", propfetch);
  inDefineFunction("propstore", propstore);
  inDefineFunction("diagroot", diagroot);
  inDefineFunction("blockpath", blockpath);
  inDefineFunction("callfun", callfun);
  svRegisterFeature("DaxelUpdate", 0, backDoor);
}

DiagramObject& objectOf(const nyArray* reference) {
  return require<DiagramObject>(ArrayToWBObject(reference), "No open model or block has this path or handle.");
}

Block& blockOf(double handle) { return require<Block>(wbFindObject(handle), "Invalid block handle."); }

}  // namespace host
