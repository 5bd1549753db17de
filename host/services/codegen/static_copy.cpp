// Reproduces a live graph of records as static locals of a generated function. The records start as zeros and get an
// assignment for each other field, so cycles need no forward declarations.

#include <wirebench/emtk_cg.h>

#include <algorithm>
#include <utility>

#include "host/services/codegen/builtins.h"
#include "host/services/codegen/tree.h"

namespace emtk_cg {
namespace {

constexpr size_t kElementsPerLine = 6;

struct Record {
  const char* address;
  const struct_type* type;

  auto operator<=>(const Record&) const = default;

  const char* pointer(const field& member) const { return load<const char*>(address + member.offset); }
  int control(const field& member) const { return load<int32_t>(address + member.controlOffset); }
  /// Of an array field; 0 for a null one.
  size_t length(const field& member) const { return pointer(member) ? std::max(control(member), 0) : 0; }
  Record element(const field& member, size_t i) const {
    return {load<const char*>(pointer(member) + i * sizeof(void*)), member.record};
  }
};

/// A stretch of live values that becomes one array.
struct Block {
  const char* end = nullptr;
  builtin tag = builtin::real;
  std::string name;
};

bool allZero(const char* begin, const char* end) {
  return std::all_of(begin, end, [](char byte) { return byte == 0; });
}

std::string initializerOf(const std::vector<std::string>& elements) {
  std::string text = "{";
  for (size_t i = 0; i < elements.size(); ++i) {
    text += i == 0 ? "" : i % kElementsPerLine == 0 ? ",\n        " : ", ";
    text += elements[i];
  }
  return text + "}";
}

class StaticCopy {
 public:
  explicit StaticCopy(const cg_ir_emitter& emitter) : emitter_(emitter), context_(emitter.scope->context) {}

  void emit(const Record& root) {
    // Find and declare the records. The list grows while it is read.
    discover(root);
    for (size_t next = 0; next < records_.size();) {
      explore(records_[next++]);
    }

    // Only when all arrays are known is it clear which lie within others.
    mergeBlocks();

    for (const Record& record : records_) {
      for (const field& member : record.type->fields) {
        if (const std::string value = valueOf(record, member); !value.empty()) {
          assign(cg_const_create(context_, names_.at(record) + "." + member.name), value);
        }
      }
    }
    assign(emitter_.result, addressOf(root));
  }

 private:
  void discover(const Record& record) {
    if (record.address && !names_.contains(record)) {
      names_[record] = declare(record.type->name, record.type->name, 0, {});
      records_.push_back(record);
    }
  }

  void explore(Record record) {
    for (const field& member : record.type->fields) {
      if (member.kind == field::form::reference || member.kind == field::form::poly) {
        discover(targetOf(record, member));
      } else if (member.kind == field::form::references) {
        for (size_t i = 0; i < record.length(member); ++i) {
          discover(record.element(member, i));
        }
      } else if (member.kind == field::form::array && record.length(member) > 0) {
        Block& block = blocks_[record.pointer(member)];
        block.end =
            std::max(block.end, record.pointer(member) + record.length(member) * sizeOf(member.tag), std::less());
        block.tag = member.tag;
      }
    }
  }

  Record targetOf(const Record& record, const field& member) const {
    const char* address = record.pointer(member);
    if (member.kind == field::form::reference || !address) {
      return {address, member.record};
    }
    const auto selected = member.poly->types.find(record.control(member));
    context_->require(selected != member.poly->types.end(), "A polymorphic pointer has an unknown tag.");
    return {address, selected->second};
  }

  /// Joins the blocks that overlap.
  void mergeBlocks() {
    Block* outer = nullptr;
    for (auto entry = blocks_.begin(); entry != blocks_.end();) {
      if (outer && std::less()(entry->first, outer->end)) {
        outer->end = std::max(outer->end, entry->second.end, std::less());
        entry = blocks_.erase(entry);
      } else {
        outer = &entry++->second;
      }
    }
  }

  /// A pointer into the array that holds `address`. The array is declared at its first use rather than in the order
  /// of addresses, so that the same model always gives the same text.
  std::string pointerInto(const char* address) {
    auto& [begin, block] = *std::prev(blocks_.upper_bound(address));
    const size_t size = sizeOf(block.tag);
    if (block.name.empty()) {
      std::vector<std::string> elements;
      if (!allZero(begin, block.end)) {
        for (const char* element = begin; element != block.end; element += size) {
          elements.push_back(literalOf(block.tag, element));
        }
      }
      block.name = declare(typeNameOf(block.tag), "values", (block.end - begin) / size, elements);
    }
    return address == begin ? block.name : block.name + " + " + std::to_string((address - begin) / size);
  }

  std::string pointerList(const Record& record, const field& member) {
    std::vector<std::string> elements(record.length(member));
    for (size_t i = 0; i < elements.size(); ++i) {
      const Record element = record.element(member, i);
      elements[i] = element.address ? addressOf(element) : "0";
    }
    return declare(member.record->name + " *", member.name, elements.size(), elements);
  }

  /// Empty for a field that stays zero.
  std::string valueOf(const Record& record, const field& member) {
    const char* address = record.address + member.offset;
    switch (member.kind) {
      case field::form::value:
        return allZero(address, address + sizeOf(member.tag)) ? "" : literalOf(member.tag, address);
      case field::form::array: return record.length(member) > 0 ? pointerInto(record.pointer(member)) : "";
      case field::form::references: return record.length(member) > 0 ? pointerList(record, member) : "";
      case field::form::reference:
      case field::form::poly: return record.pointer(member) ? addressOf(targetOf(record, member)) : "";
      case field::form::slot: break;
    }
    return "";
  }

  std::string addressOf(const Record& record) const { return "&" + names_.at(record); }

  /// Declares a static local, an array unless `length` is 0, and returns its name.
  std::string declare(const std::string& type, const std::string& stem, size_t length,
                      const std::vector<std::string>& elements) {
    auto* declared = context_->make<cg_type>();
    declared->prefix = type.ends_with('*') ? type : type + " ";
    const cg_const* initialValue = elements.empty() ? nullptr : cg_const_create(context_, initializerOf(elements));
    cg_var* variable =
        cg_var_create(emitter_.scope, declared, stem + "_" + std::to_string(counts_[stem]++), initialValue);
    variable->length = length;
    cg_obj_flags_set(variable, CG_OBJ_PERSISTENT);
    return variable->name;
  }

  void assign(const cg_operand& target, const std::string& value) const {
    cg_cfg_append_new_node(emitter_.graph, CG_NODE_ASSIGN, {target, cg_const_create(context_, value)});
  }

  cg_ir_emitter emitter_;
  cg_ctx* context_;
  std::vector<Record> records_;  ///< in order of discovery
  std::map<Record, std::string> names_;
  std::map<const char*, Block> blocks_;  ///< by their first byte
  std::map<std::string, int> counts_;    ///< of the names made from each stem
};

}  // namespace

void context::parse(const cg_ir_emitter& emitter, const struct_type& type, const void* record) {
  StaticCopy(emitter).emit({static_cast<const char*>(record), &type});
}

}  // namespace emtk_cg
