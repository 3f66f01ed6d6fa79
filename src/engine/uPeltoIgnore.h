#pragma once
// The engine's ignore list: exact relative paths kept out of the status
// (Ignore.txt, one entry per line, sorted without regard to case).

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class TPelto_Engine;

class TPelto_IgonreList {
 public:
  explicit TPelto_IgonreList(TPelto_Engine* owner) : Owner(owner) {}
  TPelto_Engine* const Owner;

  // Adds the upper-cased name; nothing when an equal entry is held.
  void Add(std::string_view name);
  bool Contains(std::string_view name) const;
  // Takes out the entry equal to `name` ignoring case; false when none is.
  bool Remove(std::string_view name);
  // Replaces the entries with lines as written (sorted, repeats dropped).
  void Assign(const std::vector<std::string>& lines);
  // The entries in sorted order.
  std::vector<std::string> Entries() const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::set<std::string, NoCase> entries_;
};

}  // namespace pelto
