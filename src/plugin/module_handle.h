// The plug-in's own module, as the loader announced it at process attach. Only the version
// dialog needs it, to find its template and icon among the plug-in's resources.
#pragma once

#include "platform/platform.h"

namespace zda {

// Null until the process attaches (always null on Linux, where there are no resources).
extern HINSTANCE moduleHandle;

}  // namespace zda
