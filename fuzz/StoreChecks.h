#pragma once
// Checks on containers that the container and engine targets share.

#include <cstddef>

namespace pelto {
class TMyContaner;
}

namespace pelto::fuzz {

// How many bytes the contents of one input may inflate to in all. Records
// may share one stored block, so a few kilobytes of container can ask for
// gigabytes of inflating; past the budget the rest is left untouched.
class InflateBudget {
 public:
  bool Spent() const { return left_ == 0; }
  void Charge(std::size_t n) { left_ = n >= left_ ? 0 : left_ - n; }

 private:
  std::size_t left_ = std::size_t{256} << 20;
};

// Reads every content of `c` as a user of it would (inflating, hashing,
// size questions), checking that the answers agree, and frees the inflated
// bytes again. False when a content did not inflate (which raised the
// documented error) or the budget ran out.
bool TouchContents(const TMyContaner& c, InflateBudget& budget);

// The records of a loaded container agree with their list: owners, the
// lookup by name ignoring case.
void CheckRecords(const TMyContaner& c);

}  // namespace pelto::fuzz
