#pragma once
// A file content held lazily and in both of its forms.
//
// A content read from a container keeps a view of its stored block (the
// container's bytes stay shared, not copied) and inflates it on first use.
// A content that was compressed once keeps that zlib block, so writing it
// again unchanged to another container reuses the bytes instead of
// compressing again. Copies are cheap: the bytes are shared and immutable.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pelto {

// Bytes shared by contents, with the file they came from (for messages).
struct TBlob {
  std::string Data;
  std::string Origin;
};

class TContent {
 public:
  TContent() = default;
  explicit TContent(std::string bytes);

  // A block of a stored file: plain bytes, or a zlib stream inflated on
  // first use.
  static TContent FromStored(std::shared_ptr<const TBlob> blob, std::string_view block,
                             bool compressed);

  // The uncompressed bytes; inflates a stored block on first use and
  // raises EPeltoError, naming the stored file, when it does not inflate.
  std::string_view Bytes() const;
  // Whether the content is empty, without inflating.
  bool Empty() const;
  // Whether the content holds at least `n` bytes, without inflating when
  // the answer is known (a compressed block is only written for contents
  // of 256 bytes or more).
  bool AtLeast(std::size_t n) const;
  std::size_t Size() const { return Bytes().size(); }

  bool HasZlibBlock() const { return !zlib_.View.empty(); }
  // Whether the uncompressed bytes are held (no inflating needed for them).
  bool HasPlain() const { return hasPlain_; }
  // The zlib stream of the content, compressed at level 9 once and kept.
  std::string_view ZlibBlock() const;
  // Frees the uncompressed bytes when the zlib block can give them back;
  // keeps memory at the stored size once a content has been hashed.
  void ReleasePlain() const;

  void Clear() { *this = TContent(); }
  bool SameBytes(const TContent& other) const { return Bytes() == other.Bytes(); }

 private:
  struct Slice {
    std::shared_ptr<const TBlob> Owner;
    std::string_view View;
  };
  mutable Slice plain_;
  mutable bool hasPlain_ = true;  // an empty content is plain
  mutable Slice zlib_;
};

}  // namespace pelto
