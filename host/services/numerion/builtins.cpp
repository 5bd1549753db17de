/*
 * Implements functions that scripts call by name: each reads its inputs from the InCall, and those
 * that yield a value hand it back through setResult. Printing and conversion to text share
 * matrixText, so numbers look the same in both. Wrong inputs to `get` end in the exception that
 * nyErrMsgTxt throws.
 */
#include "host/services/numerion/builtins.h"

#include <numerion/hq.h>
#include <numerion/xo.h>

#include <array>
#include <charconv>

namespace host::builtins {
namespace {

std::string numberText(double value) {
  std::array<char, 32> digits{};
  // The shortest digits that read back as the same double, such as "0.1"; they take at most 24
  // characters. No terminator is written, so the returned pointer marks the end.
  return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr};
}

std::string matrixText(const nyArray* matrix) {
  if (nyIsEmpty(matrix)) return "[]";
  if (nyGetNumberOfElements(matrix) == 1) return numberText(nyGetScalar(matrix));

  // nyGetPr gives no numbers for a sparse matrix, hence the dense copy.
  const NyPtr dense = nyFull(matrix);
  const size_t rows = nyGetM(matrix);
  std::string text = "[";
  for (size_t row = 0; row < rows; ++row) {
    for (size_t column = 0; column < nyGetN(matrix); ++column) {
      text += numberText(nyGetPr(dense.get())[row + column * rows]) + ' ';
    }
    // Turns the blank after the row's last number into the row's end. For [1 2;3 4] the text grows
    // from "[1 2 " to "[1 2;" and "[1 2;3 4;", and the last semicolon then becomes the bracket.
    text.back() = ';';
  }
  text.back() = ']';
  return text;
}

bool holdsNumbers(const nyArray* array) { return nyIsDouble(array) || nyIsLogical(array); }

/// A value on one line: texts and numbers in full, anything else by its size and class.
std::string summary(const nyArray* array) {
  // Texts come before the test for emptiness, so that an empty one prints as '' and not as [].
  if (nyIsChar(array)) return "'" + nyArrayToString(array) + "'";
  if (holdsNumbers(array) || nyIsEmpty(array)) return matrixText(array);
  std::string kind = nyIsCell(array) ? "cell" : "struct";
  if (const auto objects = nyGetObjects(array); !objects.empty() && objects[0]) kind = objects[0]->getClass().name();
  return "[" + std::to_string(nyGetM(array)) + "x" + std::to_string(nyGetN(array)) + " " + kind + "]";
}

}  // namespace

void full(const InCall& call) { call.setResult(nyFull(call.input(0))); }

void arr2txt(const InCall& call) {
  const nyArray* value = call.input(0);
  call.setResult(nyCreateString(holdsNumbers(value) ? matrixText(value) : call.text(0)));
}

void get(const InCall& call) {
  const auto objects = nyGetObjects(call.input(0));
  if (objects.size() != 1 || !objects[0]) nyErrMsgTxt("'get' requires one object.");
  const XOInterface& object = *objects[0];
  if (call.inputs.size() > 1) {
    call.setResult(object.get(call.text(1)));
    return;
  }

  std::vector<std::string> names;
  for (const XOPropInfo* property : object.getClass().properties()) names.push_back(property->name);
  NyPtr fields = nyCreateStructMatrix(1, 1, names);
  // The struct was created from the same list of names, so nySetField finds a slot for each.
  for (const std::string& name : names) nySetField(fields.get(), 0, name, object.get(name));
  call.setResult(std::move(fields));
}

void disp(const InCall& call) {
  const nyArray* value = call.input(0);
  // Several elements, or none, are summed up on one line, since the loop below reads element 0
  // alone.
  if (!nyIsStruct(value) || nyGetNumberOfElements(value) != 1) {
    hqPrintf("    %s\n", summary(value).c_str());
    return;
  }
  for (const std::string& name : nyGetFieldNames(value)) {
    hqPrintf("    %s: %s\n", name.c_str(), summary(nyGetField(value, 0, name)).c_str());
  }
}

void registerEnum(const InCall& call) {
  const XOValue items = NStringsDataType::getType().conversion().fromHostArray(call.input(1));
  // std::get throws if the conversion gave anything but a list of strings.
  XOTypeRepository::addEnum(call.text(0), std::get<std::vector<std::string>>(items));
}

}  // namespace host::builtins
