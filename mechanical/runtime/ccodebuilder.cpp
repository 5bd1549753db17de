/*
 * Writes C functions as text into a source file and a matching header. The static functions only
 * compose expression strings, while the other methods write lines, indented by fLevel. A function
 * runs from declareFunction to endFunction, with exitLabel in between if it may have error exits,
 * and endGuard comes after the last function.
 */
#include "mechanical/runtime/ccodebuilder.h"

#include "common/text/c_literals.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

constexpr std::size_t kIndentWidth = 4;

// With one operand absent the result is the other one as it stands, and with both absent it is
// empty. The parentheses let results nest without regard to C's precedence.
Expression arithmetic(const Expression& a, const char* sign, const Expression& b) {
  return a.empty() || b.empty() ? a + b : "(" + a + sign + b + ")";
}

}  // namespace

Expression CodeArray::element(std::size_t index) const { return fName + "[" + std::to_string(index) + "]"; }

Expression CodeArray::address(std::size_t index) const {
  return index == 0 ? fName : CCodeBuilder::add(fName, std::to_string(index));
}

CCodeBuilder::CCodeBuilder(const std::string& path, const std::string& name)
    : fSource(path + "/" + name + ".c"), fHeader(path + "/" + name + ".h"), fGuard(lowerCase("__" + name + "_h__")) {
  fHeader << "#ifndef " << fGuard << "\n#define " << fGuard << "\n";
}

void CCodeBuilder::endGuard() {
  fHeader << "#endif /* " << fGuard << " */\n";
  fHeader.close();
  fSource.close();
}

Expression CCodeBuilder::add(const Expression& a, const Expression& b) { return arithmetic(a, " + ", b); }

Expression CCodeBuilder::subtract(const Expression& a, const Expression& b) {
  // An absent a counts as zero, so subtracting "x" from it gives "-x".
  return a.empty() && !b.empty() ? "-" + b : arithmetic(a, " - ", b);
}

Expression CCodeBuilder::multiply(const Expression& a, const Expression& b) { return arithmetic(a, " * ", b); }

Expression CCodeBuilder::divide(const Expression& a, const Expression& b) {
  // An absent dividend counts as 1, which gives a reciprocal; an absent divisor leaves a
  // unchanged.
  return arithmetic(a.empty() && !b.empty() ? number(1) : a, " / ", b);
}

Expression CCodeBuilder::number(double value) { return common::cNumber(value); }

Expression CCodeBuilder::call(const std::string& function, const std::vector<Expression>& arguments) {
  return function + "(" + join(arguments, ", ") + ")";
}

Expression CCodeBuilder::copyArray(const Expression& destination, const Expression& source, int count) {
  // The count is in doubles, not bytes: 3 gives "memcpy(work, input, (3 * sizeof(double)))".
  return call("memcpy", {destination, source, multiply(integer(count), "sizeof(double)")});
}

void CCodeBuilder::declareFunction(const std::string& returnType, const std::string& name,
                                   const std::vector<Parameter>& parameters) {
  std::vector<std::string> types;
  std::vector<std::string> declarations;
  for (const Parameter& parameter : parameters) {
    types.push_back(parameter.type);
    declarations.push_back(parameter.type + " " + parameter.name);
  }
  fHeader << "extern " << returnType << " " << call(name, types) << ";\n";
  fSource << returnType << " " << call(name, declarations) << "\n";
  beginBlock();
  // Error exits are tracked per function, so the previous function's state must not carry over.
  fErrorExitWritten = false;
}

void CCodeBuilder::beginIf(const Expression& condition) {
  line("if (" + condition + ")");
  beginBlock();
}

void CCodeBuilder::beginBlock() {
  line("{");
  ++fLevel;
}

void CCodeBuilder::endBlock() {
  // The level drops first so that the brace lines up with its opening one. fLevel is unsigned, so
  // each call needs an earlier beginBlock.
  --fLevel;
  line("}");
}

void CCodeBuilder::errorExit(const std::string& message) {
  statement(call("strncpy", {"msg", common::cString(message), "msg_size"}));
  // strncpy writes no terminator when the message fills the buffer, so the last byte is set here.
  // The generated function must have msg, msg_size and error in scope.
  statement("if (msg_size > 0) msg[msg_size - 1] = 0");
  statement("error = 1");
  statement("goto EXIT_POINT");
  fErrorExitWritten = true;
}

void CCodeBuilder::exitLabel() {
  if (fErrorExitWritten) {
    // Written without indentation. C expects a statement after a label, so the caller must write
    // one next.
    fSource << "EXIT_POINT:\n";
  }
}

void CCodeBuilder::line(const std::string& text) { fSource << std::string(kIndentWidth * fLevel, ' ') << text << "\n"; }

}  // namespace mech
