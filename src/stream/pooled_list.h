// A doubly-linked list whose nodes come from a BlockList and are recycled: nodes unlinked by
// RemoveTail wait on the free list and are taken again by AddTail before the pool grows.
#pragma once

#include "stream/block_list.h"

namespace zda {

inline constexpr int POOL_BLOCK_SIZE = 10;

template <class P>
class PooledList {
 public:
  struct Node {
    P payload;
    Node* next;
    Node* previous;
  };

  PooledList() noexcept = default;
  PooledList(const PooledList&) = delete;
  PooledList& operator=(const PooledList&) = delete;

  // Links a node carrying the payload at the tail; the node, or null when none could be obtained
  // (the list is then unchanged).
  [[nodiscard]] Node* AddTail(const P& payload) noexcept {
    Node* node;
    if (Node** recycled = freeNodes_.Pop(); recycled != nullptr) {
      node = *recycled;
      node->payload = payload;
    } else {
      node = nodePool_.Push(Node{payload, nullptr, nullptr});
      if (node == nullptr) return nullptr;
    }
    if (count_ <= 0) {
      head_ = tail_ = node;
      node->next = node->previous = nullptr;
      count_ = 1;
    } else {
      tail_->next = node;
      node->previous = tail_;
      node->next = nullptr;
      tail_ = node;
      ++count_;
    }
    return node;
  }

  // Unlinks the tail node and keeps it for reuse. Without memory to keep it, the node is simply
  // not recycled; it stays in the pool until the list is destroyed.
  void RemoveTail() noexcept {
    if (tail_ == nullptr) return;
    (void)freeNodes_.Push(tail_);
    tail_ = tail_->previous;
    if (tail_ != nullptr) {
      tail_->next = nullptr;
      --count_;
    } else {
      head_ = nullptr;
      count_ = 0;
    }
  }

  Node* Head() const noexcept { return head_; }
  Node* Tail() const noexcept { return tail_; }
  [[nodiscard]] int Count() const noexcept { return count_; }

 private:
  // Declared in this order so that destruction frees the free nodes' blocks first, then the
  // pool's.
  BlockList<Node> nodePool_{false, POOL_BLOCK_SIZE};
  BlockList<Node*> freeNodes_{false, POOL_BLOCK_SIZE};
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace zda
