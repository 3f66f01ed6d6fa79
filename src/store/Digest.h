#pragma once
// SHA-256 digests of whole contents (FIPS 180-4, through OpenSSL's EVP),
// and git's name of a content.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace pelto {

using TDigest = std::array<std::uint8_t, 32>;

// A digest computed piece by piece; all zero when nothing was added.
class TSha256 {
 public:
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;
  void Update(std::string_view data);
  TDigest Final();

 private:
  std::unique_ptr<::evp_md_ctx_st, void (*)(::evp_md_ctx_st*)> ctx_;
  bool empty_ = true;
};

// The digest of `data`; all zero for an empty content, which is not hashed.
TDigest CalcSha256(std::string_view data);
bool IsZeroDigest(const TDigest& d);
std::string DigestToHex(const TDigest& d);
// Reads 64 hexadecimal digits; false, leaving `d` undefined, otherwise.
bool DigestFromHex(std::string_view hex, TDigest& d);

// The name git gives a file's content (SHA-1 of "blob <size>\0" and the
// bytes), as 40 hexadecimal digits: what a patch's "index" line carries,
// and what git apply checks a binary change against.
std::string GitBlobId(std::string_view data);
// The same for bytes handed over piece by piece, `size` of them in all.
class TGitBlobId {
 public:
  explicit TGitBlobId(std::uint64_t size);
  ~TGitBlobId();
  TGitBlobId(const TGitBlobId&) = delete;
  TGitBlobId& operator=(const TGitBlobId&) = delete;
  void Update(std::string_view data);
  std::string Final();

 private:
  std::unique_ptr<::evp_md_ctx_st, void (*)(::evp_md_ctx_st*)> ctx_;
};

}  // namespace pelto
