#include "plugin/module_handle.h"

namespace zda {

HINSTANCE moduleHandle = nullptr;

}  // namespace zda
