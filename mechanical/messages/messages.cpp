#include "mechanical/messages/messages.h"

#include <numerion/hq.h>

#include <algorithm>

namespace mech {
namespace {

/// The upper half of every id.
constexpr int kFacility = 0x2C;

constexpr std::uint32_t kIds[] = {
#define MESSAGE(id, name, text) id,
#include "mechanical/messages/catalogue.inc"
#undef MESSAGE
};

constexpr const char* kNames[] = {
#define MESSAGE(id, name, text) #name,
#include "mechanical/messages/catalogue.inc"
#undef MESSAGE
};

constexpr const char* kTexts[] = {
#define MESSAGE(id, name, text) (text),
#include "mechanical/messages/catalogue.inc"
#undef MESSAGE
};

}  // namespace

std::array<const char*, Message::kMaxArguments> Message::arguments() const {
  std::array<const char*, kMaxArguments> texts = {};
  std::ranges::transform(fArguments, texts.begin(), [](const auto& text) { return text ? text->c_str() : nullptr; });
  return texts;
}

std::string Message::text() const {
  std::array<std::string, kMaxArguments> texts;
  std::ranges::transform(fArguments, texts.begin(), [](const auto& text) { return text.value_or(""); });
  return hq_sprintm(hqGetMessageContext(), fId, texts, kMaxLength);
}

void installMessageCatalogue() {
  hq_mem_add_primary_message_table(hqGetMemoryContext(), {std::size(kIds), kFacility, kIds, kNames, kTexts});
}

}  // namespace mech
