#pragma once
// A file content held lazily and in both of its forms.
//
// A content read from a container keeps a view of its stored block (the
// container's bytes stay shared, not copied) and inflates it on first use.
// A content of a working file may be given as the file itself, read when it
// is used and checked against the digest it had when it was first read.
// A content that was compressed once keeps that zlib block, so writing it
// again unchanged to another container reuses the bytes instead of
// compressing again. Copies are cheap: the bytes are shared and immutable,
// and so are the forms made on first use (the inflated bytes of a stored
// block, the bytes of a file, the zlib block of plain bytes): every copy sees
// them once one copy made them, and each is made once however many copies
// ask.
//
// Large contents need not be held whole: ReadPieces hands the plain bytes
// over piece by piece (reading a file, or inflating a block, as it goes),
// and the zlib block of a file is made from the file's pieces.
//
// Threads: the const members may be called on the same content from any
// number of threads at once (making a missing form is guarded). The
// non-const ones (assignment, Clear, ReleasePlain) need the content to
// themselves, as any value does.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "../platform/Mapping.h"
#include "Digest.h"

namespace pelto {

class TZlibReader;

// Bytes shared by contents, with the file they came from (for messages):
// held in memory, or a file read in place.
struct TBlob {
  std::string Data;
  std::string Origin;
  std::unique_ptr<platform::MappedFile> File;

  std::string_view Bytes() const { return File ? File->Bytes() : std::string_view(Data); }
  // Lets the pages of a part of a file read in place go (see MappedFile).
  void Release(std::string_view range) const {
    if (File) File->Release(range);
  }
  // Raises EStaleError when the file read in place was cut short under the
  // reader (see MappedFile): what was read of it may be zeros.
  void CheckIntact() const {
    if (File) File->CheckIntact();
  }
};

// Where the bytes of a content not held in memory come from.
class TContentSource {
 public:
  // The bytes in order, a piece at a time.
  class Reader {
   public:
    virtual ~Reader() = default;
    // The next piece, valid until the next call; empty at the end. Raises
    // when the bytes cannot be read as they were (the pieces handed over
    // are then to be dropped).
    virtual std::string_view Next() = 0;
  };

  virtual ~TContentSource() = default;
  // The number of bytes, known without reading them.
  virtual std::uint64_t Size() const = 0;
  virtual std::unique_ptr<Reader> Open() const = 0;
  // Hands the bytes over in order, piece by piece, as Open's reader reads
  // them.
  void Read(const std::function<void(std::string_view)>& sink) const;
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
  // A working file of `size` bytes whose SHA-256 was `digest`, read when it
  // is used; reading it raises EStaleError when it is no longer so.
  static TContent FromFile(std::string path, std::uint64_t size, const TDigest& digest);
  // A stored block that cannot be read: every use raises EDamaged with
  // `message`.
  static TContent Damaged(std::string message);

  // The uncompressed bytes; inflates a stored block or reads a file on
  // first use, and raises EPeltoError, naming the file, when that fails.
  std::string_view Bytes() const;
  // Hands the uncompressed bytes to `sink` piece by piece, holding no more
  // than a piece of them when they are not held already.
  void ReadPieces(const std::function<void(std::string_view)>& sink) const;
  // SHA-256 of the uncompressed bytes (all zero when empty), read piece by
  // piece as ReadPieces does.
  TDigest Sha256() const;
  // The first `count` uncompressed bytes (fewer when the content is
  // shorter), inflating a stored block only as far as they go.
  std::string Head(std::size_t count) const;

  // Whether the content is empty, without reading anything.
  bool Empty() const { return plain_.View.empty() && zlib_.View.empty() && !source_; }
  // Whether the content holds at least `n` bytes, without inflating when
  // the answer is known (a compressed block is only written for contents
  // of 256 bytes or more).
  bool AtLeast(std::size_t n) const;
  // Whether the content holds at most `n` bytes.
  bool AtMost(std::size_t n) const;
  // The number of bytes; a stored block not inflated yet is counted as it
  // is inflated a piece at a time, not held.
  std::size_t Size() const;

  bool HasZlibBlock() const;
  // Whether the uncompressed bytes are held (no inflating or reading needed
  // for them).
  bool HasPlain() const;
  // The zlib stream of the content, compressed at level 9 once and kept.
  std::string_view ZlibBlock() const;
  // Lets this content's hold on its uncompressed bytes go when the zlib
  // block (or the file) can give them back; keeps memory at the stored size
  // once a content has been hashed. Copies keep theirs.
  void ReleasePlain();

  // Lets the pages of a stored block read in place go (it is read again
  // when wanted): for a large block once it was written elsewhere.
  void ReleaseStoredPages() const;
  // The stored block the content was given (its file and its bytes); none
  // for a content given otherwise.
  std::pair<const TBlob*, std::string_view> StoredBlock() const;

  // A copy that shares the bytes but not the forms made on first use: what
  // it inflates goes when it goes, whatever the other copies hold.
  TContent Unshared() const;

  void Clear() { *this = TContent(); }
  // Whether both hold the same bytes: read side by side a piece at a time
  // up to the first difference, neither held whole.
  bool SameBytes(const TContent& other) const;

 private:
  friend class TContentReader;
  struct Slice {
    std::shared_ptr<const TBlob> Owner;
    std::string_view View;
  };
  // The forms the content was not given in, made on first use.
  struct Made {
    std::mutex Lock;
    std::atomic<bool> PlainReady{false};
    std::atomic<bool> ZlibReady{false};
    Slice Plain;
    Slice Zlib;
  };
  std::shared_ptr<Made> Cell() const;
  // The made cell, when it holds that form.
  std::shared_ptr<Made> ReadyPlain() const;
  std::shared_ptr<Made> ReadyZlib() const;
  std::string_view Origin() const;

  Slice plain_;  // the plain bytes, when the content was given them
  Slice zlib_;   // the zlib block, when the content was given it
  std::shared_ptr<const TContentSource> source_;  // else where the bytes are read from
  mutable std::atomic<std::shared_ptr<Made>> made_;
};

// Reads a content's uncompressed bytes a piece at a time, at the caller's
// pace (ReadPieces is the same, pushed): for a caller that reads two
// contents side by side and may stop early. A stored block is inflated as
// it is read, the pages of a large one let go behind the reader; a working
// file is read as it goes and must prove, once read to its end, to be as it
// was (EStaleError otherwise). The content is held while it is read.
class TContentReader {
 public:
  explicit TContentReader(const TContent& content);
  ~TContentReader();
  TContentReader(const TContentReader&) = delete;
  TContentReader& operator=(const TContentReader&) = delete;
  // The next piece, valid until the next call; empty at the end. Raises
  // EPeltoError naming the file when the bytes cannot be read.
  std::string_view Next();

 private:
  TContent content_;
  std::string_view held_;  // plain bytes still to hand over
  std::unique_ptr<TZlibReader> zlib_;
  std::unique_ptr<TContentSource::Reader> source_;
};

// The bytes of the stored blocks a copy reads in place let go at once, and
// the bytes of small blocks written at once: a copy of a large container
// holds little of either.
constexpr std::size_t kCopyRun = 256u << 10;

// Lets go of the pages of stored blocks read in place once they were used,
// a run at a time: the blocks of a container come in file order, so the
// pages from the first of a run to the last go together (a block alone is
// mostly smaller than a page).
class TStoredPages {
 public:
  // `run`: the bytes let go together.
  explicit TStoredPages(std::size_t run = 8u << 20) : run_(static_cast<std::ptrdiff_t>(run)) {}
  ~TStoredPages() { Flush(); }
  TStoredPages(const TStoredPages&) = delete;
  TStoredPages& operator=(const TStoredPages&) = delete;
  void Used(const TContent& content);
  void Flush();

 private:
  const TBlob* blob_ = nullptr;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  std::ptrdiff_t run_;
};

}  // namespace pelto
