// Prints a module as a C header and source.

#include <numerion/hq.h>
#include <numerion/ny.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/services/codegen/tree.h"

namespace {

constexpr const char* kIndent = "    ";

std::string expression(const cg_operand& operand) {
  if (const auto* variable = std::get_if<const cg_var*>(&operand)) {
    return (*variable)->name;
  }
  if (const auto* constant = std::get_if<const cg_const*>(&operand)) {
    return (*constant)->text;
  }
  const cg_node& node = *std::get<const cg_node*>(operand);
  std::string first = expression(node.operands.front());
  switch (node.code) {
    case CG_NODE_EQUAL: return first + " == " + expression(node.operands[1]);
    case CG_NODE_MEMBER: return first + "->" + expression(node.operands[1]);
    case CG_NODE_ASSIGN: return (first.empty() ? "return " : first + " = ") + expression(node.operands[1]);
    case CG_NODE_VARIABLE: break;
  }
  return first;
}

std::string declarator(const cg_var& variable) {
  const std::string bound = variable.length > 0 ? "[" + std::to_string(variable.length) + "]" : "";
  return variable.type->prefix + variable.name + bound;
}

std::string definition(const cg_var& variable) {
  return declarator(variable) + (variable.initialValue ? " = " + variable.initialValue->text : "") + ";\n";
}

std::string prototype(const cg_fcn& function) {
  return (function.output ? function.output->type->prefix : "void ") + function.name + "(void)";
}

bool isExternal(const cg_obj& object) { return (object.flags & CG_OBJ_EXTERNAL) != 0; }

const char* linkage(const cg_obj& object) { return isExternal(object) ? "" : "static "; }

void printStatements(std::string& text, const std::vector<cg_cfg::Statement>& statements, const std::string& indent) {
  for (const auto& [node, body] : statements) {
    if (node->code == CG_NODE_ASSIGN) {
      text += indent + expression(node) + ";\n";
    } else {
      text += indent + "if (" + expression(node) + ") {\n";
      printStatements(text, body, indent + kIndent);
      text += indent + "}\n";
    }
  }
}

void printFunction(std::string& text, const cg_fcn& function) {
  text += std::string("\n") + linkage(function) + prototype(function) + "\n{\n";
  for (const cg_var* local : function.locals->variables) {
    text += std::string(kIndent) + (local->flags & CG_OBJ_PERSISTENT ? "static " : "") + definition(*local);
  }
  text += "\n";
  printStatements(text, function.body->statements, kIndent);
  text += "}\n";
}

std::string includeOf(const std::string& file) { return "#include \"" + file + "\"\n"; }

std::string headerOf(const cg_scope& module) {
  const std::string guard = module.name + "_h";
  std::string text = "#ifndef " + guard + "\n#define " + guard + "\n\n" + includeOf(kCgPreludeName) + "\n";
  for (const cg_var* variable : module.variables) {
    text += isExternal(*variable) ? "extern " + declarator(*variable) + ";\n" : "";
  }
  for (const cg_fcn* function : module.functions) {
    text += isExternal(*function) ? "extern " + prototype(*function) + ";\n" : "";
  }
  return text + "\n#endif /* " + guard + " */\n";
}

std::string sourceOf(const cg_scope& module) {
  std::string text = includeOf(kCgPreludeName) + includeOf(module.name + ".h");
  for (const cg_scope* imported : module.imports) {
    text += "#include " + imported->usage + "\n";
  }
  text += "\n";
  for (const cg_var* variable : module.variables) {
    text += linkage(*variable) + definition(*variable);
  }
  for (const cg_fcn* function : module.functions) {
    printFunction(text, *function);
  }
  return text;
}

}  // namespace

void cg_c_emit_module(const cg_scope* module, const std::string& folder) {
  const std::string stem = std::filesystem::path(folder) / module->name;
  cgWriteFile(stem + ".h", headerOf(*module));
  cgWriteFile(stem + ".c", sourceOf(*module));
}

void cgWriteFile(const std::string& path, const std::string& text) {
  HqFileWriter file;
  if (!file.open(path) || !file.write(text) || !file.commit()) {
    const std::string reason = std::strerror(errno);
    nyErrMsgTxt("Cannot write " + path + ": " + reason + ".");
  }
}
