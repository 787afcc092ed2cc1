#pragma once

#include <QString>

#include <mutex>
#include <optional>

#include "AppError.h"

// A shared library opened at run time rather than linked, for what only some
// offices use: the program starts quicker without it.
class RuntimeLibrary {
  public:
    // Raises AppError with missing when the library is not installed.
    RuntimeLibrary(const char* soname, const QString& missing);

    // Points slot at the function called name.
    template <typename Function>
    void Take(Function*& slot, const char* name) {
        slot = reinterpret_cast<Function*>(Symbol(name));
    }
    // Raises AppError with too_old when any function taken was not there.
    void RequireAll(const QString& too_old) const;

  private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    bool complete_ = true;
};

// A library's functions are listed once, as X(name) entries of a macro; the
// list expanded with UEBERWEIS_FUNCTION_SLOT makes the fields of its API
// struct, and with UEBERWEIS_TAKE_FUNCTION (where a RuntimeLibrary "library"
// and the struct "api" are at hand) takes each one from the library.
#define UEBERWEIS_FUNCTION_SLOT(name) decltype(&::name) name;
#define UEBERWEIS_TAKE_FUNCTION(name) library.Take(api.name, #name);

// The functions load takes from a library, taken once for the whole program;
// a failed attempt is tried again at the next call.
template <typename Api>
const Api& LoadOnce(Api (*load)()) {
    static std::mutex mutex;
    static std::optional<Api> api;
    std::lock_guard lock(mutex);
    if (!api) {
        api = load();
    }
    return *api;
}

// The same, or nullptr when the library cannot be loaded: for callers that
// do without it.
template <typename Api>
const Api* TryLoadOnce(Api (*load)()) {
    try {
        return &LoadOnce(load);
    } catch (const AppError&) {
        return nullptr;
    }
}
