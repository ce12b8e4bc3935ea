#pragma once
// Owning handles for the GObjects GMime hands out.
#include <glib-object.h>

#include <memory>

namespace tolvard {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace tolvard
