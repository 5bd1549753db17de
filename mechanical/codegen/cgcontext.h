#pragma once

#include <wirebench/cg.h>

#include <memory>

namespace mech {

using CgContext = std::unique_ptr<cg_ctx, decltype(&cg_ctx_destroy)>;

/// A context of the host's intermediate representation that uses this plug-in's memory, console and assertions.
CgContext createCgContext();

}  // namespace mech
