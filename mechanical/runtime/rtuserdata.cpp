#include "mechanical/runtime/rtuserdata.h"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <tuple>

#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

constexpr std::size_t kMaxIdentifierLength = 27;

/// Names that generated code may not use as they stand: the keywords of C, and the object-like macros that the
/// headers of generated code define, the guards of those headers included.
constexpr std::string_view kReservedWords[] = {
    // Keywords
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern", "float",
    "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "_Alignas", "_Alignof",
    "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
    // <math.h>, with the constants that POSIX adds
    "FP_FAST_FMA", "FP_FAST_FMAF", "FP_FAST_FMAL", "FP_ILOGB0", "FP_ILOGBNAN", "FP_INFINITE", "FP_NAN", "FP_NORMAL",
    "FP_SUBNORMAL", "FP_ZERO", "HUGE_VAL", "HUGE_VALF", "HUGE_VALL", "INFINITY", "MATH_ERREXCEPT", "MATH_ERRNO",
    "MAXFLOAT", "M_1_PI", "M_2_PI", "M_2_SQRTPI", "M_E", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI", "M_PI_2",
    "M_PI_4", "M_SQRT1_2", "M_SQRT2", "NAN", "math_errhandling",
    // <stddef.h> and <string.h>
    "NULL",
    // <stdint.h>
    "INT8_MAX", "INT8_MIN", "INT16_MAX", "INT16_MIN", "INT32_MAX", "INT32_MIN", "INT64_MAX", "INT64_MIN",
    "INT_FAST8_MAX", "INT_FAST8_MIN", "INT_FAST16_MAX", "INT_FAST16_MIN", "INT_FAST32_MAX", "INT_FAST32_MIN",
    "INT_FAST64_MAX", "INT_FAST64_MIN", "INT_LEAST8_MAX", "INT_LEAST8_MIN", "INT_LEAST16_MAX", "INT_LEAST16_MIN",
    "INT_LEAST32_MAX", "INT_LEAST32_MIN", "INT_LEAST64_MAX", "INT_LEAST64_MIN", "INTMAX_MAX", "INTMAX_MIN",
    "INTPTR_MAX", "INTPTR_MIN", "PTRDIFF_MAX", "PTRDIFF_MIN", "SIG_ATOMIC_MAX", "SIG_ATOMIC_MIN", "SIZE_MAX",
    "UINT8_MAX", "UINT16_MAX", "UINT32_MAX", "UINT64_MAX", "UINT_FAST8_MAX", "UINT_FAST16_MAX", "UINT_FAST32_MAX",
    "UINT_FAST64_MAX", "UINT_LEAST8_MAX", "UINT_LEAST16_MAX", "UINT_LEAST32_MAX", "UINT_LEAST64_MAX", "UINTMAX_MAX",
    "UINTPTR_MAX", "WCHAR_MAX", "WCHAR_MIN", "WINT_MAX", "WINT_MIN",
    // The guards of the generated headers
    "rt_prelude_h", "rt_mechanism_h", "rt_model_h", "rt_mechanism_data_h", "__rt_mechanism_map_h__"};

bool isReserved(std::string_view name) { return std::ranges::count(kReservedWords, name) > 0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordCharacter(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

/// What follows the last separator. Of "//", which is a slash within a name, the first counts as one.
std::string_view ownName(std::string_view path) {
  for (std::size_t start = path.size(); start > 1; --start) {
    if (path[start - 1] == '/' && path[start - 2] != '/') {
      return path.substr(start);
    }
  }
  return path.substr(std::min<std::size_t>(1, path.size()));
}

std::string toIdentifier(std::string_view name, std::size_t maxLength = std::string::npos) {
  std::string identifier;
  for (const char c : name) {
    if (isWordCharacter(c)) {
      identifier += c;
    } else if (!identifier.empty() && identifier.back() != '_') {
      identifier += '_';
    }
  }
  if (isDigit(identifier[0]) || isReserved(identifier)) {
    identifier = "_" + identifier;
  }
  return identifier.substr(0, maxLength);
}

/// One member of a C structure.
struct Member {
  std::string name;
  bool keepsName = false;  ///< nothing else has a better claim to it
};

/// Numbers the members that cannot keep their names.
void makeUnique(std::span<Member> members) {
  std::set<std::string> taken;
  for (const Member& member : members) {
    if (member.keepsName) {
      taken.insert(member.name);
    }
  }
  std::string stem;
  int suffix = 1;  // the empty name, which sorts first, counts from 1
  for (Member& member : members) {
    if (member.keepsName) {
      continue;
    }
    if (member.name != stem) {
      stem = member.name;
      suffix = 0;
    }
    do {
      member.name = stem + "_" + std::to_string(suffix++);
    } while (isReserved(member.name) || !taken.insert(member.name).second);
  }
}

/// The runs of a sorted list that belong to one block.
template <class Parameter>
std::vector<std::span<Parameter>> blocksOf(std::span<Parameter> parameters) {
  std::vector<std::span<Parameter>> blocks;
  for (auto first = parameters.begin(); first != parameters.end();) {
    const auto last = std::find_if(first, parameters.end(),
                                   [&](const RTUserData& other) { return other.blockPath != first->blockPath; });
    blocks.emplace_back(first, last);
    first = last;
  }
  return blocks;
}

/// A parameter's name that is valid as it stands goes before one that only cleaning made equal to it.
void nameMembers(std::span<RTUserData> block) {
  std::multiset<std::string> names;
  for (const RTUserData& parameter : block) {
    names.insert(parameter.memberName);
  }
  std::set<std::string> kept;
  std::vector<Member> members;
  for (const RTUserData& parameter : block) {
    const std::string& name = parameter.memberName;
    const bool hasClaim = name == parameter.parameterName || names.count(name) == 1;
    members.push_back({name, hasClaim && !name.empty() && kept.insert(name).second});
  }
  makeUnique(members);
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i].memberName = members[i].name;
  }
}

}  // namespace

RTUserData::RTUserData(std::string path, std::string parameter, std::size_t first, std::size_t end)
    : blockPath(std::move(path)),
      parameterName(std::move(parameter)),
      firstIndex(first),
      endIndex(end),
      identifier(toIdentifier(ownName(blockPath), kMaxIdentifierLength)),
      uniqueName(identifier),
      memberName(toIdentifier(parameterName)) {}

std::string RTUserData::getDialogText() const {
  return nyArrayToString(getParamByPath(blockPath, parameterName.c_str()).get());
}

void RTUserDataList::sortAndNumber() {
  std::ranges::sort(fParameters, {}, [](const RTUserData& parameter) {
    return std::tie(parameter.identifier, parameter.blockPath, parameter.parameterName, parameter.firstIndex);
  });
  const auto blocks = blocksOf(std::span(fParameters));

  // A block keeps an identifier that is its alone.
  std::vector<Member> members;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string& identifier = blocks[i].front().identifier;
    const bool shared = (i > 0 && blocks[i - 1].front().identifier == identifier) ||
                        (i + 1 < blocks.size() && blocks[i + 1].front().identifier == identifier);
    members.push_back({identifier, !shared && !identifier.empty()});
  }
  makeUnique(members);

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (RTUserData& parameter : blocks[i]) {
      parameter.uniqueName = members[i].name;
    }
    nameMembers(blocks[i]);
  }
}

void RTUserDataList::emit(const std::string& comment, const std::string& key, RTDataEmitter& emitter) const {
  emitter.beginMachine(comment, key);
  for (const auto block : blocksOf(std::span(fParameters))) {
    emitter.beginBlock(block.front().blockPath, block.front().uniqueName);
    for (const RTUserData& parameter : block) {
      emitter.addParameter(parameter.memberName, parameter.firstIndex, parameter.endIndex);
    }
    emitter.endBlock();
  }
  emitter.endMachine();
}

}  // namespace mech
