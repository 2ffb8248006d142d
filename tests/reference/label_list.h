// Stored labels of one vertex in the earlier search: (arrival step, cost)
// pairs. Only the two ends are used: read and removed at the front, removed
// and appended at the back. A vector with a moving head keeps both ends
// constant-time without a node allocation per label.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class LabelList {
 public:
  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  const std::pair<int, int>& front() const { return items_[head_]; }
  const std::pair<int, int>& back() const { return items_.back(); }

  void pop_front() {
    ++head_;
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= 32 && head_ * 2 >= items_.size()) {
      // Drop the consumed prefix so a long-lived list does not grow forever.
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  void pop_back() {
    items_.pop_back();
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
  }
  void push_back(std::pair<int, int> label) { items_.push_back(label); }
  void clear() {
    items_.clear();
    head_ = 0;
  }

 private:
  std::vector<std::pair<int, int>> items_;
  std::size_t head_ = 0;
};
