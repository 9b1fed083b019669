// What the exported entry points of every server module share: the module's
// own path for its registration, and the class-object lookup of a module
// that serves one class.
#pragma once

#include "platform/com/ClassTable.h"

#include <string>

namespace orbica::com {

// The path of the loaded module that holds addressInModule; empty when the
// loader cannot tell.
std::string ModulePathOf(const void* addressInModule);

// DllGetClassObject of a module serving one class: *factory is that class's
// factory when requested names it, else nullptr with CLASS_E_CLASSNOTAVAILABLE.
HRESULT ServeClassObject(const char* requested, const std::string& classId, ClassFactory classFactory,
                         ClassFactory* factory);

} // namespace orbica::com
