#pragma once

#include <QString>

#include <mutex>
#include <optional>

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
