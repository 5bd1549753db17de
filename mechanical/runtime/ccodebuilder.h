#pragma once

#include <string>
#include <vector>

#include "mechanical/core/outputfile.h"

namespace mech {

/// The text of a C expression. An empty one stands for an absent operand.
using Expression = std::string;

/// A named array of doubles in the generated function.
class CodeArray {
 public:
  explicit CodeArray(std::string name) : fName(std::move(name)) {}

  /// "work[5]"
  Expression element(std::size_t index) const;
  /// "(work + 5)", or "work" for the first
  Expression address(std::size_t index) const;

 private:
  std::string fName;
};

/// Writes C functions into a source file, and their declarations into its header.
class CCodeBuilder {
 public:
  /// Creates path/name.c and path/name.h.
  CCodeBuilder(const std::string& path, const std::string& name);
  /// Completes and closes both files.
  void endGuard();

  // Arithmetic comes in parentheses and drops an absent operand; the rest takes its operands as they are.
  static Expression add(const Expression& a, const Expression& b);
  static Expression subtract(const Expression& a, const Expression& b);
  static Expression multiply(const Expression& a, const Expression& b);
  static Expression divide(const Expression& a, const Expression& b);
  static Expression assign(const Expression& a, const Expression& b) { return a + " = " + b; }
  static Expression equal(const Expression& a, const Expression& b) { return a + " == " + b; }
  static Expression notEqual(const Expression& a, const Expression& b) { return a + " != " + b; }
  static Expression less(const Expression& a, const Expression& b) { return a + " < " + b; }
  static Expression greater(const Expression& a, const Expression& b) { return a + " > " + b; }
  static Expression lessEqual(const Expression& a, const Expression& b) { return a + " <= " + b; }
  static Expression greaterEqual(const Expression& a, const Expression& b) { return a + " >= " + b; }
  static Expression logicalNot(const Expression& a) { return "!(" + a + ")"; }
  static Expression number(double value);
  static Expression integer(int value) { return std::to_string(value); }
  static Expression call(const std::string& function, const std::vector<Expression>& arguments);
  static Expression copyArray(const Expression& destination, const Expression& source, int count);

  struct Parameter {
    std::string type;
    std::string name;
  };

  /// Declares the function in the header and opens its body in the source.
  void declareFunction(const std::string& returnType, const std::string& name,
                       const std::vector<Parameter>& parameters);
  void endFunction() { endBlock(); }

  void statement(const std::string& text) { line(text + ";"); }
  void beginIf(const Expression& condition);
  void endIf() { endBlock(); }
  void beginBlock();
  void endBlock();

  /// Copies the message into "msg", sets "error" and jumps to the exit label.
  void errorExit(const std::string& message);
  /// Writes the label only if the function jumps to it.
  void exitLabel();
  /// Whether the function being written has an error exit.
  bool hasErrorExit() const { return fErrorExitWritten; }

  const CodeArray input{"input"};
  const CodeArray work{"work"};
  const CodeArray output{"output"};

 private:
  void line(const std::string& text);

  OutputFile fSource;
  OutputFile fHeader;
  std::string fGuard;
  std::size_t fLevel = 0;
  bool fErrorExitWritten = false;
};

}  // namespace mech
