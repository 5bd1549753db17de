#include <numerion/hq.h>

#include <algorithm>
#include <map>

#include "common/immortal.h"

struct HqContext {
  std::map<int, HqMessageTable> tablesByFacility;
};

HqContext* hqGetMemoryContext() {
  static common::Immortal<HqContext> context;
  return &*context;
}

HqContext* hqGetMessageContext() { return hqGetMemoryContext(); }

void hq_mem_add_primary_message_table(HqContext* context, const HqMessageTable& table) {
  context->tablesByFacility[table.facility] = table;
}

const char* hq_get_message(const HqContext* context, uint32_t id) {
  for (const auto& [facility, table] : context->tablesByFacility) {
    // The ids of a catalogue may have gaps, so an id does not tell its row.
    const auto row = std::find(table.ids, table.ids + table.count, id) - table.ids;
    if (row < table.count) return table.texts[row];
  }
  return nullptr;
}

std::string hq_sprintm(const HqContext* context, uint32_t id, std::span<const std::string> arguments, size_t limit) {
  const char* format = hq_get_message(context, id);
  if (!format) return "Unknown message " + std::to_string(id) + ".";

  std::string text;
  auto argument = arguments.begin();
  for (std::string_view rest = format; !rest.empty();) {
    const bool isPlaceholder = rest.starts_with("%s") || rest.starts_with("%i");
    if (!isPlaceholder) {
      text += rest.front();
    } else if (argument != arguments.end()) {
      text += *argument++;
    }
    rest.remove_prefix(isPlaceholder ? 2 : 1);
  }
  return text.substr(0, limit);
}
