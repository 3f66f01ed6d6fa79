#include "store/Content.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "store/Zlib.h"

namespace pelto {

namespace {

std::shared_ptr<const TBlob> MakeBlob(std::string bytes) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = std::move(bytes);
  return blob;
}

// Contents this large are stored compressed: their other form will be
// wanted, and copies made before it is should share it.
constexpr std::size_t kShareFrom = 256;

// A block this large read in place lets its pages go once it was inflated.
constexpr std::size_t kReleaseFrom = 1u << 20;

// A working file as a scan read it.
class FileSource : public TContentSource {
 public:
  FileSource(std::string path, std::uint64_t size, const TDigest& digest)
      : path_(std::move(path)), size_(size), digest_(digest) {}

  std::uint64_t Size() const override { return size_; }

  void Read(const std::function<void(std::string_view)>& sink) const override {
    TSha256 sha;
    std::uint64_t read = 0;
    bool started = false;
    platform::ReadWorkingFileChunks(
        path_,
        [&] {
          // Read again: it changed while it was read, so it is not as it was.
          if (started) Stale();
          started = true;
        },
        [&](std::string_view piece) {
          read += piece.size();
          if (read > size_) return;  // grown: told below, without handing more over
          sha.Update(piece);
          sink(piece);
        });
    if (read != size_ || sha.Final() != digest_) Stale();
  }

  // Only the first bytes: not checked against the digest, which needs them
  // all; a use of the whole content still is.
  std::string Head(std::size_t count) const override {
    std::string head;
    struct Enough {};
    try {
      platform::ReadWorkingFileChunks(
          path_, [&] { head.clear(); },
          [&](std::string_view piece) {
            head.append(piece.substr(0, count - head.size()));
            if (head.size() == count) throw Enough{};
          });
    } catch (const Enough&) {
    }
    return head;
  }

 private:
  [[noreturn]] void Stale() const {
    throw EStaleError(
        Format("File \"%s\" changed since it was read: rescan and try again", path_.c_str()));
  }

  std::string path_;
  std::uint64_t size_;
  TDigest digest_;
};

// A stored block that cannot be read.
class DamagedSource : public TContentSource {
 public:
  explicit DamagedSource(std::string message) : message_(std::move(message)) {}
  std::uint64_t Size() const override { throw EDamaged(message_); }
  void Read(const std::function<void(std::string_view)>&) const override {
    throw EDamaged(message_);
  }

 private:
  std::string message_;
};

}  // namespace

TContent::TContent(std::string bytes) {
  if (bytes.empty()) return;
  plain_.Owner = MakeBlob(std::move(bytes));
  plain_.View = plain_.Owner->Data;
  if (plain_.View.size() >= kShareFrom) made_.store(std::make_shared<Made>());
}

TContent::TContent(const TContent& other)
    : plain_(other.plain_), zlib_(other.zlib_), source_(other.source_), made_(other.made_.load()) {}

TContent& TContent::operator=(const TContent& other) {
  if (this != &other) {
    plain_ = other.plain_;
    zlib_ = other.zlib_;
    source_ = other.source_;
    made_.store(other.made_.load());
  }
  return *this;
}

TContent::TContent(TContent&& other) noexcept
    : plain_(std::move(other.plain_)),
      zlib_(std::move(other.zlib_)),
      source_(std::move(other.source_)),
      made_(other.made_.exchange(nullptr)) {
  other.plain_.View = {};
  other.zlib_.View = {};
}

TContent& TContent::operator=(TContent&& other) noexcept {
  if (this != &other) {
    plain_ = std::move(other.plain_);
    zlib_ = std::move(other.zlib_);
    source_ = std::move(other.source_);
    made_.store(other.made_.exchange(nullptr));
    other.plain_.View = {};
    other.zlib_.View = {};
  }
  return *this;
}

TContent TContent::FromStored(std::shared_ptr<const TBlob> blob, std::string_view block,
                              bool compressed) {
  TContent c;
  if (block.empty()) return c;
  (compressed ? c.zlib_ : c.plain_) = Slice{std::move(blob), block};
  if (compressed || block.size() >= kShareFrom) c.made_.store(std::make_shared<Made>());
  return c;
}

TContent TContent::FromFile(std::string path, std::uint64_t size, const TDigest& digest) {
  TContent c;
  if (size == 0) return c;
  c.source_ = std::make_shared<FileSource>(std::move(path), size, digest);
  c.made_.store(std::make_shared<Made>());
  return c;
}

TContent TContent::Damaged(std::string message) {
  TContent c;
  c.source_ = std::make_shared<DamagedSource>(std::move(message));
  return c;
}

TContent TContent::Unshared() const {
  TContent c;
  c.plain_ = plain_;
  c.zlib_ = zlib_;
  c.source_ = source_;
  return c;
}

std::string_view TContent::Origin() const {
  return zlib_.Owner ? std::string_view(zlib_.Owner->Origin) : std::string_view();
}

std::shared_ptr<TContent::Made> TContent::Cell() const {
  std::shared_ptr<Made> cell = made_.load();
  if (cell) return cell;
  auto fresh = std::make_shared<Made>();
  // Another thread may have made one meanwhile: then that one is used.
  if (made_.compare_exchange_strong(cell, fresh)) return fresh;
  return cell;
}

std::shared_ptr<TContent::Made> TContent::ReadyPlain() const {
  std::shared_ptr<Made> cell = made_.load();
  return cell && cell->PlainReady.load(std::memory_order_acquire) ? cell : nullptr;
}

std::shared_ptr<TContent::Made> TContent::ReadyZlib() const {
  std::shared_ptr<Made> cell = made_.load();
  return cell && cell->ZlibReady.load(std::memory_order_acquire) ? cell : nullptr;
}

std::string_view TContent::Bytes() const {
  if (!plain_.View.empty() || (zlib_.View.empty() && !source_)) return plain_.View;
  std::shared_ptr<Made> cell = Cell();
  if (!cell->PlainReady.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(cell->Lock);
    if (!cell->PlainReady.load(std::memory_order_relaxed)) {
      std::string bytes;
      if (!zlib_.View.empty()) {
        bytes = ZlibInflate(zlib_.View, Origin());
        if (zlib_.View.size() >= kReleaseFrom) ReleaseStoredPages();
      } else {
        bytes.reserve(static_cast<std::size_t>(source_->Size()));
        source_->Read([&](std::string_view piece) { bytes.append(piece); });
      }
      auto blob = MakeBlob(std::move(bytes));
      cell->Plain = Slice{blob, blob->Data};
      cell->PlainReady.store(true, std::memory_order_release);
    }
  }
  return cell->Plain.View;
}

void TContent::ReadPieces(const std::function<void(std::string_view)>& sink) const {
  if (!plain_.View.empty()) {
    sink(plain_.View);
    return;
  }
  if (Empty()) return;
  if (std::shared_ptr<Made> cell = ReadyPlain()) {
    sink(cell->Plain.View);
    return;
  }
  if (!zlib_.View.empty()) {
    ZlibInflateStream(zlib_.View, Origin(), sink);
    if (zlib_.View.size() >= kReleaseFrom) ReleaseStoredPages();
    return;
  }
  source_->Read(sink);
}

std::string TContentSource::Head(std::size_t count) const {
  std::string head;
  Read([&](std::string_view piece) {
    if (head.size() < count) head.append(piece.substr(0, count - head.size()));
  });
  return head;
}

std::string TContent::Head(std::size_t count) const {
  if (!plain_.View.empty() || Empty()) return std::string(plain_.View.substr(0, count));
  if (std::shared_ptr<Made> cell = ReadyPlain())
    return std::string(cell->Plain.View.substr(0, count));
  if (!zlib_.View.empty()) return ZlibInflateHead(zlib_.View, Origin(), count);
  return source_->Head(count);
}

TDigest TContent::Sha256() const {
  if (Empty()) return TDigest{};
  if (!plain_.View.empty()) return CalcSha256(plain_.View);
  TSha256 sha;
  ReadPieces([&](std::string_view piece) { sha.Update(piece); });
  return sha.Final();
}

bool TContent::AtLeast(std::size_t n) const {
  if (!plain_.View.empty() || Empty()) return plain_.View.size() >= n;
  if (std::shared_ptr<Made> cell = ReadyPlain()) return cell->Plain.View.size() >= n;
  if (source_) return source_->Size() >= n;
  return n <= kShareFrom || Bytes().size() >= n;
}

bool TContent::AtMost(std::size_t n) const {
  return Size() <= n;
}

std::size_t TContent::Size() const {
  if (!plain_.View.empty() || Empty()) return plain_.View.size();
  if (std::shared_ptr<Made> cell = ReadyPlain()) return cell->Plain.View.size();
  if (source_) return static_cast<std::size_t>(source_->Size());
  return Bytes().size();
}

bool TContent::HasZlibBlock() const {
  return !zlib_.View.empty() || ReadyZlib() != nullptr;
}

bool TContent::HasPlain() const {
  return (zlib_.View.empty() && !source_) || ReadyPlain() != nullptr;
}

std::string_view TContent::ZlibBlock() const {
  if (!zlib_.View.empty() || Empty()) return zlib_.View;
  std::shared_ptr<Made> cell = Cell();
  if (!cell->ZlibReady.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(cell->Lock);
    if (!cell->ZlibReady.load(std::memory_order_relaxed)) {
      std::string block;
      if (!plain_.View.empty())
        block = ZlibCompress(plain_.View);
      else if (cell->PlainReady.load(std::memory_order_relaxed))
        block = ZlibCompress(cell->Plain.View);
      else
        block = ZlibCompressStream([&](const TByteSink& sink) { source_->Read(sink); },
                                   static_cast<std::size_t>(source_->Size()));
      auto blob = MakeBlob(std::move(block));
      cell->Zlib = Slice{blob, blob->Data};
      cell->ZlibReady.store(true, std::memory_order_release);
    }
  }
  return cell->Zlib.View;
}

void TContent::ReleasePlain() {
  if (!plain_.View.empty()) {
    // Given plain: once compressed, the block stands in for the bytes.
    std::shared_ptr<Made> cell = ReadyZlib();
    if (!cell) return;
    zlib_ = cell->Zlib;
    plain_ = Slice{};
    made_.store(nullptr);
  } else if (source_) {
    // A file: its block, once made, stands in for it; else it is read again.
    if (std::shared_ptr<Made> cell = ReadyZlib()) zlib_ = cell->Zlib;
    made_.store(nullptr);
  } else if (!zlib_.View.empty()) {
    made_.store(nullptr);  // inflates again if it is wanted again
  }
}

std::pair<const TBlob*, std::string_view> TContent::StoredBlock() const {
  for (const Slice* s : {&zlib_, &plain_})
    if (s->Owner && !s->View.empty()) return {s->Owner.get(), s->View};
  return {nullptr, {}};
}

void TStoredPages::Used(const TContent& content) {
  const auto [blob, block] = content.StoredBlock();
  if (!blob || !blob->File) return;
  if (blob != blob_ || block.data() < end_) {
    Flush();
    blob_ = blob;
    begin_ = block.data();
  }
  end_ = block.data() + block.size();
  if (end_ - begin_ >= (8 << 20)) Flush();
}

void TStoredPages::Flush() {
  if (blob_ && end_ > begin_)
    blob_->Release(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
  begin_ = end_;
}

void TContent::ReleaseStoredPages() const {
  for (const Slice* s : {&plain_, &zlib_})
    if (s->Owner) s->Owner->Release(s->View);
}

}  // namespace pelto
