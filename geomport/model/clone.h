#pragma once

#include "geomport/model/geomport_base.h"

namespace geomport {

/// Deep copies without parent. A copied side whose target is copied with it is connected to that copy; any other side
/// shares its target with the side that it copies.
object_list clone(const object_list& objects);

inline object_ptr clone(const object_ptr& object) { return clone(object_list{object}).front(); }

}  // namespace geomport
