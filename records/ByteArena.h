#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Memory for many small byte strings that live and die together, such as the
// texts and keys of a million rows: handed out from large blocks and freed
// all at once, not one allocation each.
class ByteArena {
  public:
    ByteArena() = default;
    ByteArena(ByteArena&&) noexcept = default;
    ByteArena& operator=(ByteArena&&) noexcept = default;
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    // Room for up to size bytes, never null; Keep then says how many of
    // them were used, and the rest is handed out again.
    char* Reserve(qsizetype size);
    void Keep(qsizetype used);
    // Takes over other's blocks: what was handed out from them stays valid.
    void Adopt(ByteArena&& other);

  private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* reserved_ = nullptr;
    char* end_ = nullptr;
};
