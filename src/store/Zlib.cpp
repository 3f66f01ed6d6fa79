#include "store/Zlib.h"

#include <zlib.h>

#include <algorithm>

#include "platform/Errors.h"

namespace pelto {

std::string ZlibCompress(std::string_view data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::string out(len, '\0');
  const int rc =
      compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  if (rc != Z_OK) throw EInternalError(Format("Compression failed (zlib error %d)", rc));
  out.resize(len);
  out.shrink_to_fit();  // the bound is about the input's size
  return out;
}

std::string ZlibInflate(std::string_view block, std::string_view origin, std::size_t limit) {
  auto fail = [&](const char* why) -> EDamaged {
    return EDamaged(Format("Corrupted container \"%.*s\": a content block %s",
                           static_cast<int>(origin.size()), origin.data(), why));
  };
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw fail("cannot be inflated (zlib initialisation failed)");
  std::string out;
  // Source text usually inflates to 3-5 times its stored size.
  out.resize(std::min(limit, std::max<std::size_t>(block.size() * 4, 4096)));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  std::size_t inLeft = block.size();
  std::size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (zs.avail_in == 0 && inLeft > 0) {
      const auto chunk = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
      zs.avail_in = chunk;
      inLeft -= chunk;
    }
    if (produced == out.size()) {
      if (out.size() >= limit) {
        inflateEnd(&zs);
        throw fail("inflates to more than the largest content allowed");
      }
      out.resize(std::min(limit, out.size() * 2));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_out != 0 && zs.avail_in == 0 && inLeft == 0) {
      inflateEnd(&zs);
      throw fail("is truncated (zlib stream ends early)");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      inflateEnd(&zs);
      throw fail(rc == Z_DATA_ERROR ? "is not valid zlib data" : "cannot be inflated (zlib error)");
    }
  }
  inflateEnd(&zs);
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

}  // namespace pelto
