// The messages that more than one of the solver's algorithms gives.
#pragma once

namespace dynacore {

inline constexpr const char* kNoDofsMessage = "Mechanical model has no DoFs. Check constraints, drivers, and DoFs.";

inline constexpr const char* kStictionMessage =
    "Mechanical model has stiction elements and cannot be linearized or trimmed. Remove all stiction elements before "
    "attempting linearization or trimming.";

}  // namespace dynacore
