#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mech {

enum MessageId : std::uint32_t {
#define MESSAGE(id, name, text) name = (id),
#include "mechanical/messages/catalogue.inc"
#undef MESSAGE
};

/// A message of the catalogue with the texts that fill its placeholders. An id converts to it, so a function that
/// takes one is called with `MC_InvalidMass` or with `{MC_InvalidAxis, name}`.
class Message {
 public:
  static constexpr std::size_t kMaxArguments = 4;
  static constexpr std::size_t kMaxLength = 1023;

  template <class... Texts>
  Message(MessageId id, const Texts&... arguments) : fId(id), fArguments{keep(arguments)...} {}

  MessageId id() const { return fId; }

  /// The arguments as the host takes them: null where there is none. They live as long as the message.
  std::array<const char*, kMaxArguments> arguments() const;

  /// The catalogue's text with the arguments filled in, cut at kMaxLength.
  std::string text() const;

 private:
  static std::optional<std::string> keep(std::string_view text) { return std::string(text); }
  static std::optional<std::string> keep(const char* text) {
    return text ? keep(std::string_view(text)) : std::nullopt;
  }

  MessageId fId;
  std::array<std::optional<std::string>, kMaxArguments> fArguments;
};

/// Hands the catalogue to the host, which formats every message. It must precede the first one.
void installMessageCatalogue();

}  // namespace mech
