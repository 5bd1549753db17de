/*
 * Emits two connected C functions for each machine, by two different routes. The mapping function
 * is written as text through the C builder. The access function is built as a graph in the module
 * scope, and it stores the mapping function's name in the record. All machines share one module
 * and one mapping file, so writeModule comes after the last emitMachine.
 */
#include "mechanical/codegen/codegenerator.h"

#include <numerion/ny.h>

#include "mechanical/codegen/schema.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {
namespace {

const emtk_cg::struct_type& mechanismType() {
  // The context is static too, so that it lives as long as the type declared in it.
  static emtk_cg::context types;
  static const emtk_cg::struct_type& mechanism = defineRuntimeDataTypes(types);
  return mechanism;
}

}  // namespace

// Members are initialized in the order of their declaration, so fContext must stay declared before
// the scope and the pointer type that are created from it.
CodeGenerator::CodeGenerator(const std::string& outputPath, const std::string& moduleName, const std::string& mapName)
    : fOutputPath(outputPath),
      fContext(createCgContext()),
      fModuleScope(cg_scope_create(cg_ctx_global_scope(fContext.get()), moduleName)),
      fMechanismPointer(cg_type_pointer_create(fContext.get(), cg_type_opaque_create(fContext.get(), "Mechanism"))),
      fBuilder(outputPath, mapName) {
  cg_scope* mapScope = cg_scope_create(fModuleScope, mapName);
  // The quotes belong to the usage text: the map name rt_mechanism_map gives "rt_mechanism_map.h".
  cg_scope_set_usage(mapScope, "\"" + mapName + ".h\"");
  cg_scope_import_scope(fModuleScope, mapScope);
}

cg_fcn* CodeGenerator::emitMachine(const std::string& key, const Mechanism& mechanism,
                                   const RuntimeDataContext& program) {
  return emitGetMechanism(key, mechanism, emitMapParams(key, program));
}

void CodeGenerator::writeModule() {
  try {
    cg_c_emit_module(fModuleScope, fOutputPath);
  } catch (const NumerionError& error) {
    throw ErrExcept(MC_GenericError, error.what());
  }
  fBuilder.endGuard();
}

const cg_const* CodeGenerator::emitMapParams(const std::string& key, const RuntimeDataContext& program) {
  const std::string name = "rt_map_mechanism_params_" + key;
  fBuilder.declareFunction(
      "boolean_t", name,
      {{"Mechanism *", "mechanism"}, {"const real_t *", "input"}, {"char_t *", "msg"}, {"uint32_t", "msg_size"}});
  // The size becomes a literal in the C text, so a work size of 12 gives real_t work[12].
  fBuilder.statement("real_t work[" + std::to_string(program.getWorkSize()) + "]");
  fBuilder.statement("real_t *output = 0");
  // This is the return value, so the function gives 0 unless the emitted program changes it.
  fBuilder.statement("boolean_t error = 0");
  fBuilder.statement("output = mechanism->runtimeData");
  program.emitC(fBuilder);
  // Without a check that can fail, nothing writes the message, and a strict compiler would say so.
  if (!fBuilder.hasErrorExit()) {
    fBuilder.statement("(void)msg");
    fBuilder.statement("(void)msg_size");
  }
  fBuilder.exitLabel();
  fBuilder.statement("return error");
  fBuilder.endFunction();
  return cg_const_create(fContext.get(), name);
}

cg_fcn* CodeGenerator::emitGetMechanism(const std::string& key, const Mechanism& mechanism, const cg_const* mapParams) {
  cg_ctx* context = fContext.get();
  const cg_const* zero = cg_const_create_from_sint32(context, 0);

  // No generated code uses this variable, but programs may link against it.
  cg_var* visited = cg_var_create(fModuleScope, cg_ctx_type(context, CG_TYPE_INT32), "rt_mech_visited_" + key, zero);
  cg_obj_flags_set(visited, CG_OBJ_EXTERNAL);

  cg_fcn* function = cg_fcn_create_start(context);
  cg_fcn_create_add_output(function, fMechanismPointer);
  cg_fcn_create_end(function, "rt_get_mechanism_" + key, fModuleScope);
  cg_obj_flags_set(function, CG_OBJ_EXTERNAL);
  cg_scope* locals = cg_fcn_local_scope(function);
  cg_var* record = cg_var_create(locals, fMechanismPointer, "_mechanism", zero);
  // The pointer must keep its value between calls; its initial zero means that the record is not
  // built yet.
  cg_obj_flags_set(record, CG_OBJ_PERSISTENT);

  cg_cfg* body = cg_fcn_cfg(function);
  cg_cfg_start_construction(body);
  const cg_node* pointer = cg_cfg_append_new_node(body, CG_NODE_VARIABLE, {record});

  // The first call builds the record and plugs the mapping function into it.
  cg_cfg_begin_if(body, cg_cfg_append_new_node(body, CG_NODE_EQUAL, {pointer, zero}));
  // Runs while the if is open, so that the statements that build the record land in the branch of
  // the first call. The values are those of the live record at this moment.
  emtk_cg::context::parse({locals, body, record}, mechanismType(), &mechanism);
  const cg_node* member =
      cg_cfg_append_new_node(body, CG_NODE_MEMBER, {pointer, cg_const_create_from_string(context, "mapRuntimeData")});
  // Must follow the parse, since the generated pointer is still null before the record is built.
  cg_cfg_append_new_node(body, CG_NODE_ASSIGN, {member, mapParams});
  cg_cfg_end_if(body);

  // Placed after the if, so that the first call and later ones return the same pointer.
  cg_cfg_append_new_node(body, CG_NODE_ASSIGN, {cg_fcn_output(function, 0), pointer});
  cg_cfg_end_construction(body);
  return function;
}

}  // namespace mech
