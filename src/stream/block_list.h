// A stack of trivially copyable elements stored in blocks of a fixed number of slots. Elements
// never move once stored, and blocks are kept after Pop so that later pushes reuse them; only
// RemoveAll (or destruction) frees them.
#pragma once

#include <cstring>
#include <type_traits>

#include "platform/allocation.h"

namespace zda {

template <class T>
class BlockList {
  static_assert(std::is_trivially_copyable_v<T>, "BlockList stores plain records only");

 public:
  BlockList(bool zeroFill, int blockSize) noexcept
      : blockSize_(blockSize > 0 ? blockSize : 1), zeroFill_(zeroFill) {}
  ~BlockList() { RemoveAll(); }
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;

  // Appends a copy; the stored copy, or null when no block could be allocated (the list is then
  // unchanged).
  [[nodiscard]] T* Push(const T& element) noexcept {
    if (count_ < capacity_) {
      if (count_ > 0) ++currentElement_;
    } else if (currentBlock_ == tail_) {
      Block* block = AllocateBlock();
      if (block == nullptr) return nullptr;
      if (count_ == 0) {
        head_ = tail_ = block;
        capacity_ = blockSize_;
      } else {
        tail_->next = block;
        block->previous = tail_;
        tail_ = block;
        capacity_ += blockSize_;
      }
      currentBlock_ = block;
      currentElement_ = block->elements;
    } else {
      currentBlock_ = currentBlock_->next;
      capacity_ += blockSize_;
      currentElement_ = currentBlock_->elements;
    }
    *currentElement_ = element;
    ++count_;
    return currentElement_;
  }

  // Removes the last element; the slot it occupied (valid until the next Push or RemoveAll), or
  // null when the list is empty.
  [[nodiscard]] T* Pop() noexcept {
    if (head_ == nullptr) return nullptr;
    T* removed;
    if (currentElement_ == currentBlock_->elements && currentBlock_ != head_) {
      removed = currentElement_;
      currentBlock_ = currentBlock_->previous;
      currentElement_ = currentBlock_->elements + (blockSize_ - 1);
      capacity_ -= blockSize_;
    } else if (currentElement_ == head_->elements) {
      if (count_ == 0) return nullptr;
      removed = currentElement_;
    } else {
      removed = currentElement_;
      --currentElement_;
    }
    --count_;
    return removed;
  }

  void RemoveAll() noexcept {
    Block* block = head_;
    while (block != nullptr) {
      Block* next = block->next;
      FreeBytes(block->elements);
      FreeBytes(block);
      block = next;
    }
    head_ = tail_ = currentBlock_ = nullptr;
    currentElement_ = nullptr;
    capacity_ = 0;
    count_ = 0;
  }

  [[nodiscard]] int Count() const noexcept { return count_; }

 private:
  struct Block {
    T* elements;
    Block* next;
    Block* previous;
  };

  [[nodiscard]] Block* AllocateBlock() noexcept {
    auto* block = static_cast<Block*>(AllocateBytes(sizeof(Block)));
    if (block == nullptr) return nullptr;
    auto* elements = static_cast<T*>(AllocateBytes(sizeof(T) * static_cast<unsigned>(blockSize_)));
    if (elements == nullptr) {
      FreeBytes(block);
      return nullptr;
    }
    if (zeroFill_)
      std::memset(static_cast<void*>(elements), 0, sizeof(T) * static_cast<unsigned>(blockSize_));
    *block = Block{elements, nullptr, nullptr};
    return block;
  }

  Block* head_ = nullptr;
  Block* tail_ = nullptr;
  Block* currentBlock_ = nullptr;
  T* currentElement_ = nullptr;
  int blockSize_;
  int capacity_ = 0;
  int count_ = 0;
  bool zeroFill_;
};

}  // namespace zda
