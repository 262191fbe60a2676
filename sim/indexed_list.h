// A list of records in insertion order with look-ups by key that do not scan it. It behaves as
// the vector it wraps (iteration, push_back, erase, positions through data()), so route code
// uses it as one; the indexes are brought up to date lazily at the next look-up: records
// appended since are added to them, and after an erase or a clear they are built anew.
// Keys are what a record is created with (names, ids, addresses) and never change in place;
// a hit is checked against the record all the same, and a mismatch rebuilds the indexes.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qc::sim {

// Keys::primary(record) and, when Keys::kSecondary, Keys::secondary(record): the two keys a
// record is found by (the first of equal keys wins, as a front-to-back scan would find it).
// The primary keys are kept in order, so a unique prefix of one can be looked up too.
template <typename T, typename Keys>
class IndexedList {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& front() { return items_.front(); }
  T& back() { return items_.back(); }

  void push_back(T item) { items_.push_back(std::move(item)); }
  template <typename... A>
  T& emplace_back(A&&... args) {
    return items_.emplace_back(std::forward<A>(args)...);
  }
  iterator erase(const_iterator at) {
    stale_ = true;
    return items_.erase(at);
  }
  iterator erase(const_iterator first, const_iterator last) {
    stale_ = true;
    return items_.erase(first, last);
  }
  void clear() {
    items_.clear();
    stale_ = true;
  }

  // The first record whose primary or secondary key is `key`; nullptr when none.
  T* find(const std::string& key) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      refresh();
      size_t best = npos;
      if (auto it = primary_.find(key); it != primary_.end()) best = it->second;
      if constexpr (Keys::kSecondary) {
        if (auto it = secondary_.find(key); it != secondary_.end() && it->second < best) best = it->second;
      }
      if (best == npos) return nullptr;
      if (holds(best, key)) return &items_[best];
      stale_ = true;  // a key changed in place: build anew and look again
    }
    return nullptr;
  }

  // The one record whose primary key starts with `prefix`; nullptr when none or several.
  T* findByPrefix(const std::string& prefix) {
    refresh();
    auto it = primary_.lower_bound(prefix);
    if (it == primary_.end() || it->first.compare(0, prefix.size(), prefix) != 0) return nullptr;
    auto next = std::next(it);
    if (next != primary_.end() && next->first.compare(0, prefix.size(), prefix) == 0) return nullptr;
    return &items_[it->second];
  }

 private:
  static constexpr size_t npos = static_cast<size_t>(-1);

  bool holds(size_t i, const std::string& key) const {
    if (i >= items_.size()) return false;
    if (Keys::primary(items_[i]) == key) return true;
    if constexpr (Keys::kSecondary) return Keys::secondary(items_[i]) == key;
    return false;
  }

  void refresh() {
    if (stale_ || indexed_ > items_.size()) {
      primary_.clear();
      secondary_.clear();
      indexed_ = 0;
      stale_ = false;
    }
    for (; indexed_ < items_.size(); ++indexed_) {
      primary_.emplace(Keys::primary(items_[indexed_]), indexed_);
      if constexpr (Keys::kSecondary) secondary_.emplace(Keys::secondary(items_[indexed_]), indexed_);
    }
  }

  std::vector<T> items_;
  std::map<std::string, size_t> primary_;
  std::unordered_map<std::string, size_t> secondary_;
  size_t indexed_ = 0;  // records [0, indexed_) are in the indexes
  bool stale_ = false;  // an erase or clear moved records: the indexes are built anew
};

}  // namespace qc::sim
