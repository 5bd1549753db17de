/*
 * Builds the tree of generated code in memory: types, constants, variables, functions and their
 * statements, gathered in scopes. Objects come from make(), which takes memory through the owner's
 * callbacks and keeps each object in the context, so the raw pointers handed out stay valid until
 * cg_ctx_destroy. A function is started, given its output and body, then ended, which enters it
 * into a module's scope. Its graph takes statements between the start and the end of construction,
 * and a stack of open lists nests the branches.
 */
#include "host/services/codegen/tree.h"

#include <new>

namespace {

__attribute__((format(printf, 2, 3))) void print(const cg_callbacks& callbacks, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  callbacks.print(format, arguments);
  va_end(arguments);
}

// The list that takes the next statement: the innermost open branch's body, or the graph's own
// list when no branch is open.
std::vector<cg_cfg::Statement>& openStatements(cg_cfg* graph) {
  graph->context->require(!graph->open.empty(), "The function is not under construction.");
  return *graph->open.back();
}

}  // namespace

void* cg_ctx::allocate(size_t size) const {
  void* block = callbacks.allocate(size);
  if (!block) {
    print(callbacks, "The code generator got no block of %zu bytes.\n", size);
    callbacks.fatal();
    // Reached when the fatal callback returns; without it make() would construct an object at a
    // null address.
    throw std::bad_alloc();
  }
  return block;
}

void cg_ctx::require(bool holds, const char* text, std::source_location where) const {
  if (!holds) {
    callbacks.assertion(where.file_name(), static_cast<int>(where.line()), text);
  }
}

cg_ctx* cg_ctx_create(const cg_callbacks& callbacks) {
  auto context = std::make_unique<cg_ctx>();
  context->callbacks = callbacks;
  // The callbacks have to be in place first, because make() allocates through them.
  context->globalScope = context->make<cg_scope>();
  return context.release();
}

void cg_ctx_destroy(cg_ctx* context) { std::default_delete<cg_ctx>()(context); }

cg_scope* cg_ctx_global_scope(cg_ctx* context) { return context->globalScope; }

cg_scope* cg_scope_create(cg_scope* parent, const std::string& name) {
  auto* scope = parent->context->make<cg_scope>();
  scope->name = name;
  return scope;
}

void cg_scope_set_usage(cg_scope* scope, const std::string& usage) { scope->usage = usage; }

void cg_scope_import_scope(cg_scope* scope, cg_scope* imported) { scope->imports.push_back(imported); }

cg_type* cg_ctx_type(cg_ctx* context, cg_builtin_type type) {
  context->require(type == CG_TYPE_INT32, "Unknown builtin type.");
  return cg_type_opaque_create(context, "int32_t");
}

cg_type* cg_type_opaque_create(cg_ctx* context, const std::string& name) {
  auto* type = context->make<cg_type>();
  type->prefix = name + " ";
  return type;
}

cg_type* cg_type_pointer_create(cg_ctx* context, const cg_type* target) {
  auto* type = context->make<cg_type>();
  // The star follows the target's prefix: "int32_t " gives "int32_t *", and a pointer to that
  // gives "int32_t **".
  type->prefix = target->prefix + "*";
  return type;
}

cg_const* cg_const_create(cg_ctx* context, const std::string& name) {
  auto* constant = context->make<cg_const>();
  constant->text = name;
  return constant;
}

cg_const* cg_const_create_from_sint32(cg_ctx* context, int32_t value) {
  return cg_const_create(context, std::to_string(value));
}

cg_const* cg_const_create_from_string(cg_ctx* context, const std::string& text) {
  return cg_const_create(context, text);
}

cg_var* cg_var_create(cg_scope* scope, const cg_type* type, const std::string& name, const cg_const* initialValue) {
  auto* variable = scope->context->make<cg_var>();
  variable->type = type;
  variable->name = name;
  variable->initialValue = initialValue;
  scope->variables.push_back(variable);
  return variable;
}

void cg_obj_flags_set(cg_var* variable, cg_obj_flags flags) { variable->flags |= flags; }

void cg_obj_flags_set(cg_fcn* function, cg_obj_flags flags) { function->flags |= flags; }

cg_fcn* cg_fcn_create_start(cg_ctx* context) {
  auto* function = context->make<cg_fcn>();
  function->locals = context->make<cg_scope>();
  function->body = context->make<cg_cfg>();
  return function;
}

void cg_fcn_create_add_output(cg_fcn* function, const cg_type* type) {
  function->context->require(!function->output, "A function has at most one output.");
  function->output = function->context->make<cg_var>();
  function->output->type = type;
}

cg_fcn* cg_fcn_create_end(cg_fcn* function, const std::string& name, cg_scope* module) {
  function->name = name;
  // Until this call no scope lists the function, so a module shows it only once it has been ended.
  module->functions.push_back(function);
  return function;
}

cg_var* cg_fcn_output(cg_fcn* function, int index) {
  function->context->require(index == 0 && function->output, "The function has no such output.");
  return function->output;
}

cg_scope* cg_fcn_local_scope(cg_fcn* function) { return function->locals; }

cg_cfg* cg_fcn_cfg(cg_fcn* function) { return function->body; }

// Makes the graph's own list the bottom entry of the stack, the one that cg_cfg_end_if leaves in
// place.
void cg_cfg_start_construction(cg_cfg* graph) { graph->open = {&graph->statements}; }

cg_node* cg_cfg_append_new_node(cg_cfg* graph, cg_node_code code, std::initializer_list<cg_operand> operands) {
  graph->context->require(operands.size() == (code == CG_NODE_VARIABLE ? 1 : 2), "Wrong number of operands.");
  auto* node = graph->context->make<cg_node>();
  node->code = code;
  node->operands = operands;
  // Only an assignment becomes a statement by itself; a condition enters the list through
  // cg_cfg_begin_if, and other nodes are just returned to the caller.
  if (code == CG_NODE_ASSIGN) {
    openStatements(graph).push_back({node, {}});
  }
  return node;
}

void cg_cfg_begin_if(cg_cfg* graph, const cg_node* condition) {
  auto& statements = openStatements(graph);
  statements.push_back({condition, {}});
  // The pointer holds although a vector moves its elements when it grows: while this branch is
  // open, new statements go into its body or deeper, so the list around it does not change.
  graph->open.push_back(&statements.back().body);
}

void cg_cfg_end_if(cg_cfg* graph) {
  // The first entry is the graph's own list, which cg_cfg_end_construction closes, so a branch is
  // open only above it.
  graph->context->require(graph->open.size() > 1, "No branch is open.");
  graph->open.pop_back();
}

void cg_cfg_end_construction(cg_cfg* graph) {
  graph->context->require(graph->open.size() == 1, "A branch is still open.");
  graph->open.clear();
}
