/*
 * Reserve offers the free tail of the current block and Keep advances past the bytes used, so
 * without Keep the same bytes are offered again.
 */
#include "ByteArena.h"

#include <algorithm>
#include <iterator>

namespace {

// Large enough that a million rows take a few hundred blocks.
constexpr qsizetype kBlockSize = qsizetype(1) << 20;

}  // namespace

char* ByteArena::Reserve(qsizetype size) {
    if (reserved_ == nullptr || end_ - reserved_ < size) {
        const qsizetype block_size = std::max(kBlockSize, size);
        // The previous block's unused tail is given up.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
        reserved_ = blocks_.back().get();
        end_ = reserved_ + block_size;
    }
    return reserved_;
}

void ByteArena::Keep(qsizetype used) {
    reserved_ += used;
}

void ByteArena::Adopt(ByteArena&& other) {
    blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    other.blocks_.clear();
    // Otherwise other would go on handing out memory this arena now owns.
    other.reserved_ = other.end_ = nullptr;
}
