#pragma once
// The owning object list used for records, containers, rows, history and
// rename items, patterns and JSON members: it frees what it holds, and can
// hand an element over to another list without freeing it.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace pelto {

template <class T>
class OwningList {
 public:
  OwningList() = default;
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;
  OwningList(OwningList&&) noexcept = default;
  OwningList& operator=(OwningList&&) noexcept = default;
  virtual ~OwningList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  T& operator[](int index) const { return *items_[static_cast<size_t>(index)]; }
  T* Items(int index) const { return items_[static_cast<size_t>(index)].get(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back().get(); }

  void Reserve(int count) {
    if (count > 0) items_.reserve(static_cast<size_t>(count));
  }

  T& Add(std::unique_ptr<T> item) {
    Changed();
    items_.push_back(std::move(item));
    return *items_.back();
  }
  T& Insert(int index, std::unique_ptr<T> item) {
    Changed();
    items_.insert(items_.begin() + index, std::move(item));
    return *items_[static_cast<size_t>(index)];
  }
  // Position of `item` at or after `from`; -1 when absent.
  int IndexOf(const T* item, int from = 0) const {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < items_.size(); ++i)
      if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  // Removes without freeing; the caller takes ownership.
  std::unique_ptr<T> Extract(int index) {
    Changed();
    auto item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
  }
  std::unique_ptr<T> Extract(const T* item) {
    const int i = IndexOf(item);
    return i < 0 ? nullptr : Extract(i);
  }
  // Removes everything without freeing, in order; the caller takes it all.
  std::vector<std::unique_ptr<T>> ExtractAll() {
    Changed();
    return std::exchange(items_, {});
  }
  void Delete(int index) { Extract(index); }
  void Clear() {
    Changed();
    items_.clear();
  }
  template <class Less>
  void Sort(Less less) {
    Changed();
    std::stable_sort(
        items_.begin(), items_.end(),
        [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return less(*a, *b); });
  }

  // Iteration yields T&.
  class iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit iterator(Inner it) : it_(it) {}
    T& operator*() const { return **it_; }
    T* operator->() const { return it_->get(); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }

   private:
    Inner it_;
  };
  iterator begin() const { return iterator(items_.begin()); }
  iterator end() const { return iterator(items_.end()); }

 protected:
  // Called before every change of membership or order.
  virtual void Changed() {}

 private:
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace pelto
