#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WBObject;

/// An error and the blocks to blame for it.
struct WBError {
  uint32_t messageId = 0;  ///< 0 for a text that is not from the message catalogue
  std::string message;
  std::vector<std::string> blocks;  ///< full paths
};

/// Records an error and returns. The message is the catalogue's text with up to four arguments (null: none); null
/// objects are skipped. The result belongs to the host and is only good for handing back to it from a callback.
WBError* wbObjectError(WBObject* const* objects, int count, uint32_t messageId, const char* argument1 = nullptr,
                       const char* argument2 = nullptr, const char* argument3 = nullptr,
                       const char* argument4 = nullptr);

/// Issues a warning from the message catalogue. Numbers are passed as text, also for "%i".
void wbWarning(uint32_t messageId, const std::vector<std::string>& arguments = {});

// The host's side.

/// Whether wbObjectError was called since the errors were last taken.
bool wbErrorsPending();

/// Hands over the recorded errors, oldest first, and forgets them.
std::vector<WBError> wbTakeErrors();

using WBWarningHandler = std::function<void(uint32_t messageId, const std::string& message)>;

/// Routes warnings to `handler` (empty: to the console) and returns the previous one.
WBWarningHandler wbSetWarningHandler(WBWarningHandler handler);
