#include "store/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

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

namespace {

// An inflate stream over one whole block, ended with its owner.
struct Inflater {
  z_stream Z{};
  bool Live = false;
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (Live) inflateEnd(&Z);
  }
};

}  // namespace

std::string ZlibInflate(std::string_view block, std::string_view origin, std::size_t limit) {
  auto fail = [&](const char* why) -> EDamaged {
    return EDamaged(Format("Corrupted container \"%.*s\": a content block %s",
                           static_cast<int>(origin.size()), origin.data(), why));
  };
  if (block.size() > std::numeric_limits<uInt>::max())
    throw fail("is larger than a container can hold");
  Inflater s;
  if (inflateInit(&s.Z) != Z_OK) throw fail("cannot be inflated (zlib initialisation failed)");
  s.Live = true;
  s.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  s.Z.avail_in = static_cast<uInt>(block.size());

  // Inflates into `into` until the stream ends (true) or `room` bytes are
  // made (false); `made` counts on from where it is.
  auto run = [&](z_stream& z, char* into, std::size_t room, std::size_t& made) {
    while (made < room) {
      const std::size_t step = std::min<std::size_t>(room - made, 1u << 30);
      z.next_out = reinterpret_cast<Bytef*>(into + made);
      z.avail_out = static_cast<uInt>(step);
      const int rc = inflate(&z, Z_NO_FLUSH);
      made += step - z.avail_out;
      if (rc == Z_STREAM_END) return true;
      if (rc == Z_BUF_ERROR && z.avail_in == 0) throw fail("is truncated (zlib stream ends early)");
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        throw fail(rc == Z_DATA_ERROR ? "is not valid zlib data"
                                      : "cannot be inflated (zlib error)");
    }
    return false;
  };

  // Source text usually inflates to 3-5 times its stored size.
  std::string out(std::min(limit, std::max<std::size_t>(block.size() * 4, 4096)) + 1, '\0');
  std::size_t produced = 0;
  if (!run(s.Z, out.data(), out.size(), produced)) {
    // More than that: a copy of the stream counts the rest, so that a
    // block inflating past the limit is refused without holding its
    // output, and the content is then made once at its final size.
    Inflater counter;
    if (inflateCopy(&counter.Z, &s.Z) != Z_OK) throw fail("cannot be inflated (out of memory)");
    counter.Live = true;
    std::string scratch(std::size_t{1} << 16, '\0');
    std::size_t total = produced;
    for (;;) {
      std::size_t made = 0;
      const bool ended = run(counter.Z, scratch.data(), scratch.size(), made);
      total += made;
      if (total > limit) throw fail("inflates to more than the largest content allowed");
      if (ended) break;
    }
    out.resize(total + 1);
    if (!run(s.Z, out.data(), out.size(), produced) || produced != total)
      throw fail("cannot be inflated (zlib error)");
  }
  if (produced > limit) throw fail("inflates to more than the largest content allowed");
  out.resize(produced);
  out.shrink_to_fit();
  return out;
}

}  // namespace pelto
