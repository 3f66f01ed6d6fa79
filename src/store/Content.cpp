#include "store/Content.h"

#include <algorithm>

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

  std::unique_ptr<Reader> Open() const override { return std::make_unique<FileReader>(*this); }

 private:
  // Read as it goes, hashed as it goes, and proved unchanged at its end.
  class FileReader : public Reader {
   public:
    explicit FileReader(const FileSource& source) : source_(source), file_(source.path_) {}
    std::string_view Next() override {
      if (ended_) return {};
      const std::string_view piece = file_.Next();
      read_ += piece.size();
      // Grown, or shorter or other than it was: not as the scan saw it.
      if (read_ > source_.size_) source_.Stale();
      if (piece.empty()) {
        ended_ = true;
        if (read_ != source_.size_ || sha_.Final() != source_.digest_) source_.Stale();
      }
      sha_.Update(piece);
      return piece;
    }

   private:
    const FileSource& source_;
    platform::WorkingFileReader file_;
    TSha256 sha_;
    std::uint64_t read_ = 0;
    bool ended_ = false;
  };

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
  std::unique_ptr<Reader> Open() const override { throw EDamaged(message_); }

 private:
  std::string message_;
};

}  // namespace

void TContentSource::Read(const std::function<void(std::string_view)>& sink) const {
  const std::unique_ptr<Reader> reader = Open();
  for (std::string_view piece = reader->Next(); !piece.empty(); piece = reader->Next()) sink(piece);
}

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
        try {
          bytes = ZlibInflate(zlib_.View, Origin());
        } catch (const EPeltoError&) {
          zlib_.Owner->CheckIntact();  // cut short: that, not damage, is the cause
          throw;
        }
        zlib_.Owner->CheckIntact();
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
  TContentReader reader(*this);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) sink(piece);
}

std::string TContent::Head(std::size_t count) const {
  if (!plain_.View.empty() || Empty()) return std::string(plain_.View.substr(0, count));
  if (std::shared_ptr<Made> cell = ReadyPlain())
    return std::string(cell->Plain.View.substr(0, count));
  // Only the first bytes, inflated or read as far as they go: a working
  // file is not checked against its digest, which needs them all; a use of
  // the whole content still is.
  if (!zlib_.View.empty()) {
    const TBlob& blob = *zlib_.Owner;
    std::string head;
    try {
      head = ZlibInflateHead(zlib_.View, Origin(), count);
    } catch (const EPeltoError&) {
      blob.CheckIntact();  // cut short: that, not damage, is the cause
      throw;
    }
    // Zeros read where the file was cut short make a head that looks
    // binary: only such a head, or a read that met the cut, needs the look
    // at the file.
    if (blob.File && (blob.File->Torn() || head.find('\0') != std::string::npos))
      blob.CheckIntact();
    return head;
  }
  std::string head;
  TContentReader reader(*this);
  for (std::string_view piece = reader.Next(); !piece.empty() && head.size() < count;
       piece = reader.Next())
    head.append(piece.substr(0, count - head.size()));
  return head;
}

TDigest TContent::Sha256() const {
  if (Empty()) return TDigest{};
  if (!plain_.View.empty()) {
    const TDigest digest = CalcSha256(plain_.View);
    plain_.Owner->CheckIntact();
    return digest;
  }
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
  std::size_t size = 0;
  TContentReader reader(*this);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next())
    size += piece.size();
  return size;
}

bool TContent::SameBytes(const TContent& other) const {
  TContentReader a(*this), b(other);
  std::string_view p, q;
  for (;;) {
    if (p.empty()) p = a.Next();
    if (q.empty()) q = b.Next();
    if (p.empty() || q.empty()) return p.empty() && q.empty();
    const std::size_t n = std::min(p.size(), q.size());
    if (p.substr(0, n) != q.substr(0, n)) return false;
    p.remove_prefix(n);
    q.remove_prefix(n);
  }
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

TContentReader::TContentReader(const TContent& content) : content_(content) {
  if (!content_.plain_.View.empty() || content_.Empty()) {
    held_ = content_.plain_.View;
  } else if (std::shared_ptr<TContent::Made> cell = content_.ReadyPlain()) {
    held_ = cell->Plain.View;
  } else if (!content_.zlib_.View.empty()) {
    const TContent::Slice& z = content_.zlib_;
    TByteSink consumed;
    // A large block read in place lets the pages behind the reader go.
    if (z.View.size() >= kReleaseFrom && z.Owner->File)
      consumed = [blob = z.Owner](std::string_view done) { blob->Release(done); };
    zlib_ = std::make_unique<TZlibReader>(z.View, content_.Origin(), kMaxContentSize,
                                          std::move(consumed));
  } else {
    source_ = content_.source_->Open();
  }
}

TContentReader::~TContentReader() = default;

std::string_view TContentReader::Next() {
  if (zlib_) {
    const TBlob& blob = *content_.zlib_.Owner;
    std::string_view piece;
    try {
      piece = zlib_->Next();
    } catch (const EPeltoError&) {
      blob.CheckIntact();  // cut short: that, not damage, is the cause
      throw;
    }
    blob.CheckIntact();
    return piece;
  }
  if (source_) return source_->Next();
  // Held bytes in pieces too, so that a caller's work per piece stays small.
  constexpr std::size_t kHeldPiece = 1u << 20;
  const std::string_view piece = held_.substr(0, kHeldPiece);
  held_.remove_prefix(piece.size());
  if (const TBlob* blob = content_.plain_.Owner.get(); blob && blob->File && !piece.empty()) {
    // Bytes read in place: their pages are touched here, so that a file cut
    // short under them is known before they are handed over.
    volatile char sink = 0;
    for (std::size_t at = 0; at < piece.size(); at += 4096) sink = sink ^ piece[at];
    sink = sink ^ piece.back();
    blob->CheckIntact();
  }
  return piece;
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
  if (end_ - begin_ >= run_) Flush();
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
