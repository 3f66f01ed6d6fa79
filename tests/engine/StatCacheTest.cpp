// The stat cache's file: what a scan learnt, read back by the next one.

#include <gtest/gtest.h>

#include <optional>

#include "engine/uPeltoStatCache.h"
#include "platform/Time.h"
#include "store/ByteStream.h"
#include "store/uMyFileObjects.h"
#include "support/TestSupport.h"

namespace pelto {
namespace {

TDigest D(std::uint8_t b) {
  TDigest d{};
  d.fill(b);
  return d;
}

// A file a minute older than the scans, so that its entry is trusted.
TFileObject OldFile(std::uint64_t identity) {
  TFileObject f;
  f.Size = 100 + identity;
  f.LastWriteTime = f.ChangeTime = platform::NowFileTime() - 60ULL * 10000000ULL;
  f.Identity = identity;
  return f;
}

TEST(StatCacheFile, KeepsWhetherTheLinesWereTheSameAndWithWhichContent) {
  test::TempDir dir;
  const std::string path = dir / "Stat.dat";
  const TFileObject same = OldFile(1), other = OldFile(2), plain = OldFile(3), equal = OldFile(4);
  {
    TPelto_StatCache cache;
    cache.BeginScan(platform::NowFileTime());
    const TDigest with = D(9);
    cache.Record("same.txt", same, D(1), 0, &with, true);
    cache.Record("other.txt", other, D(2), 0, &with, false);
    cache.Record("plain.txt", plain, D(3));
    // Equal to a base record: nothing was compared.
    cache.Record("equal.txt", equal, D(4), 7, &with, true);
    cache.Commit();
    cache.SaveToFile(path);
  }
  TPelto_StatCache cache;
  cache.LoadFromFile(path);
  struct Case {
    const char* Name;
    const TFileObject& File;
    TDigest With;
    std::optional<bool> Same;
  };
  for (const Case& c : {Case{"same.txt", same, D(9), true}, Case{"same.txt", same, D(8), {}},
                        Case{"other.txt", other, D(9), false}, Case{"plain.txt", plain, D(9), {}},
                        Case{"equal.txt", equal, D(9), {}}}) {
    const TPelto_StatCache::Hit hit = cache.Lookup(c.Name, c.File);
    ASSERT_NE(hit.Digest, nullptr) << c.Name;
    EXPECT_EQ(cache.SameLines(hit.Digest, c.With), c.Same) << c.Name;
  }
  EXPECT_EQ(*cache.Lookup("other.txt", other).Digest, D(2));
  EXPECT_TRUE(cache.Lookup("equal.txt", equal, 7, D(4)).BaseClean);
  // The file a scan recording the same again finds unchanged.
  cache.BeginScan(platform::NowFileTime());
  const TDigest with = D(9);
  cache.Record("same.txt", same, D(1), 0, &with, true);
  cache.Record("other.txt", other, D(2), 0, &with, false);
  cache.Record("plain.txt", plain, D(3));
  cache.Record("equal.txt", equal, D(4), 7);
  EXPECT_FALSE(cache.Changed());
}

// A cache written before verdicts were kept is still read.
TEST(StatCacheFile, ACacheWithoutVerdictsIsRead) {
  test::TempDir dir;
  const TFileObject file = OldFile(5);
  std::string bytes;
  ByteWriter w(bytes);
  w.String("PeltoStat");
  w.I32(3);
  w.U64(platform::NowFileTime());
  w.I32(1);
  w.String("a.txt");
  for (std::uint64_t v : {file.Size, file.LastWriteTime, file.ChangeTime, file.Identity}) w.U64(v);
  const TDigest digest = D(6);
  w.Raw(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  w.I32(3);
  dir.Write("Stat.dat", bytes);
  TPelto_StatCache cache;
  cache.LoadFromFile(dir / "Stat.dat");
  const TPelto_StatCache::Hit hit = cache.Lookup("a.txt", file, 3, digest);
  ASSERT_NE(hit.Digest, nullptr);
  EXPECT_TRUE(hit.BaseClean);
  EXPECT_EQ(cache.SameLines(hit.Digest, D(9)), std::nullopt);
}

}  // namespace
}  // namespace pelto
