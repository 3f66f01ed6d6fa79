#include "store/Content.h"

#include "store/Zlib.h"

namespace pelto {

namespace {

std::shared_ptr<const TBlob> MakeBlob(std::string bytes) {
  auto blob = std::make_shared<TBlob>();
  blob->Data = std::move(bytes);
  return blob;
}

}  // namespace

namespace {

// Contents this large are stored compressed: their other form will be
// wanted, and copies made before it is should share it.
constexpr std::size_t kShareFrom = 256;

}  // namespace

TContent::TContent(std::string bytes) {
  if (bytes.empty()) return;
  plain_.Owner = MakeBlob(std::move(bytes));
  plain_.View = plain_.Owner->Data;
  if (plain_.View.size() >= kShareFrom) made_.store(std::make_shared<Made>());
}

TContent::TContent(const TContent& other)
    : plain_(other.plain_), zlib_(other.zlib_), made_(other.made_.load()) {}

TContent& TContent::operator=(const TContent& other) {
  if (this != &other) {
    plain_ = other.plain_;
    zlib_ = other.zlib_;
    made_.store(other.made_.load());
  }
  return *this;
}

TContent::TContent(TContent&& other) noexcept
    : plain_(std::move(other.plain_)),
      zlib_(std::move(other.zlib_)),
      made_(other.made_.exchange(nullptr)) {
  other.plain_.View = {};
  other.zlib_.View = {};
}

TContent& TContent::operator=(TContent&& other) noexcept {
  if (this != &other) {
    plain_ = std::move(other.plain_);
    zlib_ = std::move(other.zlib_);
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

TContent TContent::Unshared() const {
  TContent c;
  c.plain_ = plain_;
  c.zlib_ = zlib_;
  return c;
}

std::shared_ptr<TContent::Made> TContent::Cell() const {
  std::shared_ptr<Made> cell = made_.load();
  if (cell) return cell;
  auto fresh = std::make_shared<Made>();
  // Another thread may have made one meanwhile: then that one is used.
  if (made_.compare_exchange_strong(cell, fresh)) return fresh;
  return cell;
}

std::shared_ptr<TContent::Made> TContent::ReadyCell() const {
  std::shared_ptr<Made> cell = made_.load();
  return cell && cell->Ready.load(std::memory_order_acquire) ? cell : nullptr;
}

std::string_view TContent::Bytes() const {
  if (zlib_.View.empty()) return plain_.View;
  std::shared_ptr<Made> cell = Cell();
  if (!cell->Ready.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(cell->Lock);
    if (!cell->Ready.load(std::memory_order_relaxed)) {
      const std::string_view origin = zlib_.Owner ? std::string_view(zlib_.Owner->Origin) : "";
      auto blob = MakeBlob(ZlibInflate(zlib_.View, origin));
      cell->Result = Slice{blob, blob->Data};
      cell->Ready.store(true, std::memory_order_release);
    }
  }
  return cell->Result.View;
}

bool TContent::AtLeast(std::size_t n) const {
  if (zlib_.View.empty()) return plain_.View.size() >= n;
  return n <= 256 || Bytes().size() >= n;
}

bool TContent::HasZlibBlock() const {
  if (!zlib_.View.empty()) return true;
  return !plain_.View.empty() && ReadyCell() != nullptr;
}

bool TContent::HasPlain() const {
  return zlib_.View.empty() || ReadyCell() != nullptr;
}

std::string_view TContent::ZlibBlock() const {
  if (!zlib_.View.empty() || plain_.View.empty()) return zlib_.View;
  std::shared_ptr<Made> cell = Cell();
  if (!cell->Ready.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(cell->Lock);
    if (!cell->Ready.load(std::memory_order_relaxed)) {
      auto blob = MakeBlob(ZlibCompress(plain_.View));
      cell->Result = Slice{blob, blob->Data};
      cell->Ready.store(true, std::memory_order_release);
    }
  }
  return cell->Result.View;
}

void TContent::ReleasePlain() {
  if (!plain_.View.empty()) {
    // Given plain: once compressed, the block stands in for the bytes.
    std::shared_ptr<Made> cell = ReadyCell();
    if (!cell) return;
    zlib_ = cell->Result;
    plain_ = Slice{};
    made_.store(nullptr);
  } else if (!zlib_.View.empty()) {
    made_.store(nullptr);  // inflates again if it is wanted again
  }
}

}  // namespace pelto
