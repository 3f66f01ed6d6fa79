/*
 * ByteWriter appends fixed-width little-endian integers and count-prefixed strings to a string the
 * caller owns. ByteReader reads them back from a view in the same order. Every read advances one
 * position through Take, and on overrun it throws EDamaged, built by Fail with the origin's name.
 * A value known only after later writes can be filled in with PatchI64 at an offset taken earlier
 * from Position.
 */
#pragma once
// Little-endian encoding of the binary files. The reader never reads past
// its data: running out raises EPeltoError naming the file.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "../platform/Errors.h"

namespace pelto {

class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U32(std::uint32_t v) {
    char b[4];
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out_.append(b, 4);
  }
  void U64(std::uint64_t v) {
    // Low word first, then high.
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void Raw(std::string_view s) { out_.append(s); }
  // Count, then bytes.
  void String(std::string_view s) {
    // The count is four bytes, signed.
    I32(static_cast<std::int32_t>(s.size()));
    Raw(s);
  }
  std::size_t Position() const { return out_.size(); }
  void PatchI64(std::size_t at, std::int64_t v) {
    // Overwrites eight bytes already written, so at+8 must not pass the end.
    for (int i = 0; i < 8; ++i)
      out_[at + static_cast<size_t>(i)] =
          static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  }

 private:
  std::string& out_;
};

class ByteReader {
 public:
  ByteReader(std::string_view data, std::string_view origin) : data_(data), origin_(origin) {}

  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  std::size_t Size() const { return data_.size(); }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint32_t U32() {
    const auto b = Take(4);
    std::uint32_t v = 0;
    // Goes from the highest byte down, so each shift makes room for the next lower byte.
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(b[static_cast<size_t>(i)]);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64() {
    const std::uint64_t lo = U32();
    const std::uint64_t hi = U32();
    return lo | (hi << 32);
  }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  std::string_view Bytes(std::size_t n) { return Take(n); }
  // A count of 0 or less is the empty string.
  std::string String() {
    const std::int32_t n = I32();
    // A count of zero or less consumes no bytes after the count itself.
    if (n <= 0) return {};
    return std::string(Take(static_cast<std::size_t>(n)));
  }

  [[noreturn]] void Fail(const std::string& what) const { Fail(what.c_str()); }
  [[noreturn]] void Fail(const char* what) const {
    // The origin is printed with a length because a view need not end in a zero.
    throw EDamaged(Format("Corrupted container \"%.*s\": %s", static_cast<int>(origin_.size()),
                          origin_.data(), what));
  }

 private:
  std::string_view Take(std::size_t n) {
    // Compared against what remains, so pos_ + n is never computed and cannot overflow.
    if (n > Remaining()) Fail("the file ends early");
    const auto s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }

  // Views only: the data and the origin text must outlive the reader.
  std::string_view data_;
  std::string_view origin_;
  std::size_t pos_ = 0;
};

}  // namespace pelto
