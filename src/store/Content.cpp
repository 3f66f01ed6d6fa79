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

TContent::TContent(std::string bytes) {
  if (bytes.empty()) return;
  plain_.Owner = MakeBlob(std::move(bytes));
  plain_.View = plain_.Owner->Data;
}

TContent TContent::FromStored(std::shared_ptr<const TBlob> blob, std::string_view block,
                              bool compressed) {
  TContent c;
  if (block.empty()) return c;
  if (compressed) {
    c.zlib_ = Slice{std::move(blob), block};
    c.hasPlain_ = false;
  } else {
    c.plain_ = Slice{std::move(blob), block};
  }
  return c;
}

std::string_view TContent::Bytes() const {
  if (!hasPlain_) {
    const std::string_view origin = zlib_.Owner ? std::string_view(zlib_.Owner->Origin) : "";
    auto blob = MakeBlob(ZlibInflate(zlib_.View, origin));
    plain_.Owner = std::move(blob);
    plain_.View = plain_.Owner->Data;
    hasPlain_ = true;
  }
  return plain_.View;
}

bool TContent::Empty() const {
  return hasPlain_ ? plain_.View.empty() : zlib_.View.empty();
}

bool TContent::AtLeast(std::size_t n) const {
  if (hasPlain_) return plain_.View.size() >= n;
  return n <= 256 || Bytes().size() >= n;
}

std::string_view TContent::ZlibBlock() const {
  if (zlib_.View.empty() && !Empty()) {
    auto blob = MakeBlob(ZlibCompress(Bytes()));
    zlib_.Owner = std::move(blob);
    zlib_.View = zlib_.Owner->Data;
  }
  return zlib_.View;
}

void TContent::ReleasePlain() const {
  if (hasPlain_ && !zlib_.View.empty()) {
    plain_ = Slice{};
    hasPlain_ = false;
  }
}

}  // namespace pelto
