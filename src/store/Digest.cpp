/*
 * Hashes contents with SHA-256 through OpenSSL's EVP, either whole or piece by piece, and names
 * them as git does with SHA-1 over a size header and the bytes. Both SHA-256 paths share one
 * algorithm object that is fetched once. Both treat empty input the same way: nothing is hashed
 * and the digest stays all zero. Digests are written as lowercase hex and read back from hex in
 * either case.
 */
#include "store/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "platform/Errors.h"

namespace pelto {

namespace {

const EVP_MD* Sha256Algorithm() {
  // Fetched once: the implicit per-call fetch costs more than hashing a
  // small file. The digest only names contents, so no system-wide
  // configuration of the library has a say in it: reading that file would
  // cost a command that hashes one file more than the hashing.
  static EVP_MD* md = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return EVP_MD_fetch(nullptr, "SHA256", nullptr);
  }();
  return md;
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Each byte becomes two digits, high nibble first: 0x3c gives '3' then 'c'.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  s.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    s.push_back(kHex[bytes[i] >> 4]);
    s.push_back(kHex[bytes[i] & 15]);
  }
  return s;
}

}  // namespace

TDigest CalcSha256(std::string_view data) {
  TDigest out{};
  if (data.empty()) return out;
  // One context per thread, made on first use and reset by each EVP_DigestInit_ex, so calls
  // allocate nothing and threads never share it; if its creation failed, every call on that thread
  // raises.
  thread_local std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  unsigned len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), Sha256Algorithm(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
    throw EInternalError("SHA-256 digest failed");
  return out;
}

TSha256::TSha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), Sha256Algorithm(), nullptr) != 1)
    throw EInternalError("SHA-256 digest failed");
}

TSha256::~TSha256() = default;

void TSha256::Update(std::string_view data) {
  if (data.empty()) return;
  // Only a non-empty piece counts, so Final agrees with CalcSha256 on empty input.
  empty_ = false;
  if (EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1)
    throw EInternalError("SHA-256 digest failed");
}

TDigest TSha256::Final() {
  TDigest out{};
  if (empty_) return out;
  unsigned len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1)
    throw EInternalError("SHA-256 digest failed");
  return out;
}

bool IsZeroDigest(const TDigest& d) {
  for (auto b : d)
    if (b) return false;
  return true;
}

std::string DigestToHex(const TDigest& d) {
  return Hex(d.data(), d.size());
}

bool DigestFromHex(std::string_view hex, TDigest& d) {
  if (hex.size() != 64) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // A bad digit returns false with the bytes before it already written; "ff" gives 15 * 16 + 15 =
  // 255.
  for (size_t i = 0; i < 32; ++i) {
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    d[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

TGitBlobId::TGitBlobId(std::uint64_t size) : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  // For a size of 12 the head is "blob 12" and a NUL, eight bytes; the bytes passed to Update must
  // add up to `size` or the name differs from git's.
  const std::string head = "blob " + std::to_string(size) + std::string(1, '\0');
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx_.get(), head.data(), head.size()) != 1)
    throw EInternalError("SHA-1 digest failed");
}

TGitBlobId::~TGitBlobId() = default;

void TGitBlobId::Update(std::string_view data) {
  if (!data.empty() && EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1)
    throw EInternalError("SHA-1 digest failed");
}

std::string TGitBlobId::Final() {
  std::array<std::uint8_t, 20> out{};
  unsigned len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1 || len != out.size())
    throw EInternalError("SHA-1 digest failed");
  return Hex(out.data(), out.size());
}

std::string GitBlobId(std::string_view data) {
  // An empty content still hashes the head, so unlike CalcSha256 its name is never all zero.
  TGitBlobId id(data.size());
  id.Update(data);
  return id.Final();
}

}  // namespace pelto
