#pragma once
// A file content held lazily and in both of its forms.
//
// A content read from a container keeps a view of its stored block (the
// container's bytes stay shared, not copied) and inflates it on first use.
// A content that was compressed once keeps that zlib block, so writing it
// again unchanged to another container reuses the bytes instead of
// compressing again. Copies are cheap: the bytes are shared and immutable,
// and so is the form made on first use (the inflated bytes of a stored
// block, the zlib block of plain bytes): every copy sees it once one copy
// made it, and it is made once however many copies ask.
//
// Threads: the const members may be called on the same content from any
// number of threads at once (making the missing form is guarded). The
// non-const ones (assignment, Clear, ReleasePlain) need the content to
// themselves, as any value does.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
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
  TContent(const TContent& other);
  TContent& operator=(const TContent& other);
  TContent(TContent&& other) noexcept;
  TContent& operator=(TContent&& other) noexcept;
  ~TContent() = default;

  // A block of a stored file: plain bytes, or a zlib stream inflated on
  // first use.
  static TContent FromStored(std::shared_ptr<const TBlob> blob, std::string_view block,
                             bool compressed);

  // The uncompressed bytes; inflates a stored block on first use and
  // raises EPeltoError, naming the stored file, when it does not inflate.
  std::string_view Bytes() const;
  // Whether the content is empty, without inflating.
  bool Empty() const { return plain_.View.empty() && zlib_.View.empty(); }
  // Whether the content holds at least `n` bytes, without inflating when
  // the answer is known (a compressed block is only written for contents
  // of 256 bytes or more).
  bool AtLeast(std::size_t n) const;
  std::size_t Size() const { return Bytes().size(); }

  bool HasZlibBlock() const;
  // Whether the uncompressed bytes are held (no inflating needed for them).
  bool HasPlain() const;
  // The zlib stream of the content, compressed at level 9 once and kept.
  std::string_view ZlibBlock() const;
  // Lets this content's hold on its uncompressed bytes go when the zlib
  // block can give them back; keeps memory at the stored size once a
  // content has been hashed. Copies keep theirs.
  void ReleasePlain();

  // A copy that shares the bytes but not the form made on first use: what
  // it inflates goes when it goes, whatever the other copies hold.
  TContent Unshared() const;

  void Clear() { *this = TContent(); }
  bool SameBytes(const TContent& other) const { return Bytes() == other.Bytes(); }

 private:
  struct Slice {
    std::shared_ptr<const TBlob> Owner;
    std::string_view View;
  };
  // The form the content was not given in, made on first use.
  struct Made {
    std::mutex Lock;
    std::atomic<bool> Ready{false};
    Slice Result;
  };
  std::shared_ptr<Made> Cell() const;
  // The made form, once it is there.
  std::shared_ptr<Made> ReadyCell() const;

  Slice plain_;  // the plain bytes, when the content was given them
  Slice zlib_;   // the zlib block, when the content was given only that
  mutable std::atomic<std::shared_ptr<Made>> made_;
};

}  // namespace pelto
