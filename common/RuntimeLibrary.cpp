/*
 * Opens a shared library and looks up its functions; a missing one is just noted in complete_, so
 * RequireAll belongs after the last Take.
 */
#include "RuntimeLibrary.h"

#include <dlfcn.h>

#include "AppError.h"

RuntimeLibrary::RuntimeLibrary(const char* soname, const QString& missing)
    : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
        throw AppError(missing);
    }
}

void* RuntimeLibrary::Symbol(const char* name) {
    void* symbol = ::dlsym(handle_, name);
    complete_ = complete_ && symbol != nullptr;
    return symbol;
}

void RuntimeLibrary::RequireAll(const QString& too_old) const {
    if (!complete_) {
        throw AppError(too_old);
    }
}
