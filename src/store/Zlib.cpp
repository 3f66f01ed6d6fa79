#include "store/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "store/Parallel.h"

namespace pelto {

namespace {

constexpr std::size_t kPiece = 1u << 20;
constexpr std::size_t kWindow = 32768;
constexpr int kLevel = 9;

// A raw deflate stream kept by each thread and reset for every piece.
struct Deflater {
  z_stream zs{};
  bool ready = false;
  Deflater() { ready = deflateInit2(&zs, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ready) deflateEnd(&zs);
  }
};

// Raw deflate of one piece: primed with the bytes before it, ending on a
// byte boundary (sync flush) unless it is the last.
std::string DeflatePiece(std::string_view piece, std::string_view dictionary, bool last) {
  thread_local Deflater d;
  if (!d.ready || deflateReset(&d.zs) != Z_OK)
    throw EInternalError("Compression failed (zlib initialisation)");
  if (!dictionary.empty() &&
      deflateSetDictionary(&d.zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK)
    throw EInternalError("Compression failed (zlib dictionary)");
  std::string out(deflateBound(&d.zs, static_cast<uLong>(piece.size())) + 16, '\0');
  d.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  d.zs.avail_in = static_cast<uInt>(piece.size());
  d.zs.next_out = reinterpret_cast<Bytef*>(out.data());
  d.zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&d.zs, last ? Z_FINISH : Z_SYNC_FLUSH);
  if ((last && rc != Z_STREAM_END) || (!last && rc != Z_OK) || d.zs.avail_in != 0)
    throw EInternalError(Format("Compression failed (zlib error %d)", rc));
  out.resize(out.size() - d.zs.avail_out);
  return out;
}

// Pieces gathered, then compressed a batch at a time on all cores.
class StreamCompressor {
 public:
  explicit StreamCompressor(std::size_t expected)
      : batch_(std::max(2u, std::thread::hardware_concurrency()) * 2) {
    // A piece that does not compress grows by a few bytes a block.
    if (expected > kPiece) out_.reserve(expected + expected / 1000 + 64 * 1024);
    out_ = "\x78\xDA";  // deflate, 32 KB window, level 9
    adler_ = adler32(0, nullptr, 0);
  }

  void Add(std::string_view data) {
    while (!data.empty()) {
      if (current_.size() == kPiece) {
        // More follows: the full piece is not the last.
        pieces_.push_back(std::move(current_));
        current_.clear();
        if (pieces_.size() == batch_) Flush(false);
      }
      if (current_.capacity() < kPiece) current_.reserve(std::min(kPiece, data.size()));
      const std::size_t take = std::min(kPiece - current_.size(), data.size());
      current_.append(data.substr(0, take));
      data.remove_prefix(take);
    }
  }

  std::string Finish() {
    if (!current_.empty() || pieces_.empty()) pieces_.push_back(std::move(current_));
    Flush(true);
    for (int i = 3; i >= 0; --i) out_.push_back(static_cast<char>((adler_ >> (8 * i)) & 0xFF));
    // Taken to the size it has when it is much smaller than its room.
    if (out_.capacity() > 2 * out_.size() + kPiece) out_.shrink_to_fit();
    return std::move(out_);
  }

 private:
  void Flush(bool last) {
    const std::size_t n = pieces_.size();
    std::vector<std::string> packed(n);
    std::vector<uLong> sums(n);
    ParallelFor(n, [&](std::size_t k) {
      const std::string_view before =
          k == 0 ? std::string_view(tail_) : std::string_view(pieces_[k - 1]);
      const std::string_view dictionary =
          before.substr(before.size() - std::min(before.size(), kWindow));
      packed[k] = DeflatePiece(pieces_[k], dictionary, last && k + 1 == n);
      sums[k] = adler32_z(1, reinterpret_cast<const Bytef*>(pieces_[k].data()), pieces_[k].size());
    });
    for (std::size_t k = 0; k < n; ++k) {
      out_ += packed[k];
      adler_ = adler32_combine(adler_, sums[k], static_cast<z_off_t>(pieces_[k].size()));
    }
    const std::string& lastPiece = pieces_.back();
    tail_.assign(lastPiece, lastPiece.size() - std::min(lastPiece.size(), kWindow));
    pieces_.clear();
  }

  std::size_t batch_;
  std::vector<std::string> pieces_;
  std::string current_;
  std::string tail_;
  std::string out_;
  uLong adler_ = 0;
};

}  // namespace

std::string ZlibCompressStream(const TByteSource& source, std::size_t expected) {
  StreamCompressor c(expected);
  source([&](std::string_view piece) { c.Add(piece); });
  return c.Finish();
}

std::string ZlibCompress(std::string_view data) {
  return ZlibCompressStream([&](const TByteSink& sink) { sink(data); }, data.size());
}

struct TZlibReader::State {
  z_stream Z{};
  bool Live = false;
  bool Ended = false;
  std::string_view Block;
  std::string Origin;
  std::size_t Limit = 0;
  std::size_t InLeft = 0;    // stored bytes not yet handed to zlib
  std::size_t Produced = 0;  // inflated bytes so far
  std::size_t Released = 0;  // stored bytes told to `Consumed`
  TByteSink Consumed;
  std::string Out;

  ~State() {
    if (Live) inflateEnd(&Z);
  }
  EDamaged Fail(const char* why) const {
    return EDamaged(Format("Corrupted container \"%s\": a content block %s", Origin.c_str(), why));
  }
};

// Stored bytes are let go in runs of this size once inflated.
constexpr std::size_t kReleaseRun = 8u << 20;

TZlibReader::TZlibReader(std::string_view block, std::string_view origin, std::size_t limit,
                         TByteSink consumed)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.Block = block;
  s.Origin = std::string(origin);
  s.Limit = limit;
  s.InLeft = block.size();
  s.Consumed = std::move(consumed);
  if (inflateInit(&s.Z) != Z_OK) throw s.Fail("cannot be inflated (zlib initialisation failed)");
  s.Live = true;
  s.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  s.Out.resize(std::min<std::size_t>(kPiece, std::max<std::size_t>(block.size() * 4, 4096)));
}

TZlibReader::~TZlibReader() = default;

std::string_view TZlibReader::Next() {
  State& s = *s_;
  z_stream& zs = s.Z;
  while (!s.Ended) {
    if (zs.avail_in == 0 && s.InLeft > 0) {
      const auto chunk = static_cast<uInt>(std::min<std::size_t>(s.InLeft, 1u << 30));
      zs.avail_in = chunk;
      s.InLeft -= chunk;
    }
    zs.next_out = reinterpret_cast<Bytef*>(s.Out.data());
    zs.avail_out = static_cast<uInt>(s.Out.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t got = s.Out.size() - zs.avail_out;
    s.Produced += got;
    if (s.Produced > s.Limit) throw s.Fail("inflates to more than the largest content allowed");
    if (rc == Z_STREAM_END) s.Ended = true;
    if (s.Consumed) {
      const std::size_t used =
          static_cast<std::size_t>(reinterpret_cast<const char*>(zs.next_in) - s.Block.data());
      if (used - s.Released >= kReleaseRun || (s.Ended && used > s.Released)) {
        s.Consumed(s.Block.substr(s.Released, used - s.Released));
        s.Released = used;
      }
    }
    if (!s.Ended) {
      if (rc == Z_BUF_ERROR && zs.avail_out != 0 && zs.avail_in == 0 && s.InLeft == 0)
        throw s.Fail("is truncated (zlib stream ends early)");
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        throw s.Fail(rc == Z_DATA_ERROR ? "is not valid zlib data"
                                        : "cannot be inflated (zlib error)");
    }
    if (got > 0) return std::string_view(s.Out.data(), got);
  }
  return {};
}

void ZlibInflateStream(std::string_view block, std::string_view origin, const TByteSink& sink,
                       std::size_t limit) {
  TZlibReader reader(block, origin, limit);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) sink(piece);
}

std::string ZlibInflateHead(std::string_view block, std::string_view origin, std::size_t count) {
  auto fail = [&](const char* why) -> EDamaged {
    return EDamaged(Format("Corrupted container \"%.*s\": a content block %s",
                           static_cast<int>(origin.size()), origin.data(), why));
  };
  if (block.size() > std::numeric_limits<uInt>::max())
    throw fail("is larger than a container can hold");
  // A scan sniffs the first bytes of many small contents: each thread keeps
  // one stream (with its window) and one buffer of the head, reset for
  // every block, instead of making and freeing them for each.
  struct HeadInflater {
    z_stream Z{};
    bool Live = false;
    std::string Out;
    HeadInflater() { Live = inflateInit(&Z) == Z_OK; }
    ~HeadInflater() {
      if (Live) inflateEnd(&Z);
    }
  };
  thread_local HeadInflater h;
  if (!h.Live || inflateReset(&h.Z) != Z_OK)
    throw fail("cannot be inflated (zlib initialisation failed)");
  const std::size_t room = std::min({count, kPiece, std::max<std::size_t>(block.size() * 4, 4096)});
  std::string head;
  z_stream& z = h.Z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  z.avail_in = static_cast<uInt>(block.size());
  std::size_t made = 0;
  while (made < count) {
    if (h.Out.size() < room) h.Out.resize(room);
    const std::size_t step = std::min(room, count - made);
    z.next_out = reinterpret_cast<Bytef*>(h.Out.data());
    z.avail_out = static_cast<uInt>(step);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = step - z.avail_out;
    head.append(h.Out.data(), got);
    made += got;
    if (rc == Z_STREAM_END) break;
    if (made == count) break;
    // Room left and the stream not ended: the whole block was read.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0))
      throw fail("is truncated (zlib stream ends early)");
    if (rc != Z_OK)
      throw fail(rc == Z_DATA_ERROR ? "is not valid zlib data" : "cannot be inflated (zlib error)");
  }
  // A long head asked for once does not stay with the thread.
  if (h.Out.size() > (std::size_t{1} << 16)) std::string().swap(h.Out);
  return head;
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
