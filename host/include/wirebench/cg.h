#pragma once

// The code generator's intermediate representation: modules of variables and functions, and their text in C.
// A context owns all that is made in it.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

struct cg_cfg;
struct cg_const;
struct cg_ctx;
struct cg_fcn;
struct cg_node;
struct cg_scope;
struct cg_type;
struct cg_var;

/// What a context asks of its owner. Any of them may throw, and `fatal` and `assertion` must.
struct cg_callbacks {
  void* (*allocate)(size_t size);
  void (*release)(void* block);
  void (*fatal)();
  void (*print)(const char* format, va_list arguments);
  void (*assertion)(const char* file, int line, const char* text);
};

cg_ctx* cg_ctx_create(const cg_callbacks& callbacks);
/// Accepts null.
void cg_ctx_destroy(cg_ctx* context);

// Scopes. A scope within the global one is a module.

cg_scope* cg_ctx_global_scope(cg_ctx* context);
cg_scope* cg_scope_create(cg_scope* parent, const std::string& name);
/// What follows "#include " in a module that imports the scope.
void cg_scope_set_usage(cg_scope* scope, const std::string& usage);
void cg_scope_import_scope(cg_scope* scope, cg_scope* imported);

// Types.

enum cg_builtin_type { CG_TYPE_INT32 = 17 };

cg_type* cg_ctx_type(cg_ctx* context, cg_builtin_type type);
/// A type that the generated code knows by name.
cg_type* cg_type_opaque_create(cg_ctx* context, const std::string& name);
cg_type* cg_type_pointer_create(cg_ctx* context, const cg_type* target);

// Constants.

/// A name that is declared elsewhere, such as a function's.
cg_const* cg_const_create(cg_ctx* context, const std::string& name);
/// 0 also serves as the null pointer.
cg_const* cg_const_create_from_sint32(cg_ctx* context, int32_t value);
/// The name of a member, for CG_NODE_MEMBER.
cg_const* cg_const_create_from_string(cg_ctx* context, const std::string& text);

// Variables and functions.

enum cg_obj_flags : uint32_t {
  CG_OBJ_EXTERNAL = 0x30000,     ///< visible outside its module
  CG_OBJ_PERSISTENT = 0x200000,  ///< a local that keeps its value from call to call
};

cg_var* cg_var_create(cg_scope* scope, const cg_type* type, const std::string& name, const cg_const* initialValue);
void cg_obj_flags_set(cg_var* variable, cg_obj_flags flags);
void cg_obj_flags_set(cg_fcn* function, cg_obj_flags flags);

/// A function takes no inputs and has at most one output.
cg_fcn* cg_fcn_create_start(cg_ctx* context);
void cg_fcn_create_add_output(cg_fcn* function, const cg_type* type);
cg_fcn* cg_fcn_create_end(cg_fcn* function, const std::string& name, cg_scope* module);
/// Assigning to it returns from the function.
cg_var* cg_fcn_output(cg_fcn* function, int index);
cg_scope* cg_fcn_local_scope(cg_fcn* function);
cg_cfg* cg_fcn_cfg(cg_fcn* function);

// The body of a function.

enum cg_node_code {
  CG_NODE_ASSIGN = 0xf00000b,    ///< a statement: target, value
  CG_NODE_EQUAL = 0xf000021,     ///< two values
  CG_NODE_VARIABLE = 0xf00003d,  ///< a variable
  CG_NODE_MEMBER = 0xf00003f,    ///< a pointer to a record, a member's name
};

using cg_operand = std::variant<const cg_node*, const cg_var*, const cg_const*>;

void cg_cfg_start_construction(cg_cfg* graph);
cg_node* cg_cfg_append_new_node(cg_cfg* graph, cg_node_code code, std::initializer_list<cg_operand> operands);
void cg_cfg_begin_if(cg_cfg* graph, const cg_node* condition);
void cg_cfg_end_if(cg_cfg* graph);
void cg_cfg_end_construction(cg_cfg* graph);

/// Writes the module's header and source into `folder`. Raises NumerionError, naming the file, if that fails.
void cg_c_emit_module(const cg_scope* module, const std::string& folder);

// The host's side.

/// The header that every generated file includes first. It declares the records, the scalar types and the engine.
inline constexpr const char* kCgPreludeName = "rt_prelude.h";
void cgWritePrelude(const std::string& folder);

/// Raises NumerionError, naming the file, unless all of the text was written.
void cgWriteFile(const std::string& path, const std::string& text);
