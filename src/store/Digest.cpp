#include "store/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/Errors.h"

namespace pelto {

namespace {

const EVP_MD* Sha256Algorithm() {
  // Fetched once: the implicit per-call fetch costs more than hashing a
  // small file.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

TDigest CalcSha256(std::string_view data) {
  TDigest out{};
  if (data.empty()) return out;
  thread_local std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  unsigned len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), Sha256Algorithm(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
    throw EPeltoError("SHA-256 digest failed");
  return out;
}

TSha256::TSha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), Sha256Algorithm(), nullptr) != 1)
    throw EPeltoError("SHA-256 digest failed");
}

TSha256::~TSha256() = default;

void TSha256::Update(std::string_view data) {
  if (data.empty()) return;
  empty_ = false;
  if (EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1)
    throw EPeltoError("SHA-256 digest failed");
}

TDigest TSha256::Final() {
  TDigest out{};
  if (empty_) return out;
  unsigned len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &len) != 1)
    throw EPeltoError("SHA-256 digest failed");
  return out;
}

bool IsZeroDigest(const TDigest& d) {
  for (auto b : d)
    if (b) return false;
  return true;
}

std::string DigestToHex(const TDigest& d) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  s.reserve(64);
  for (auto b : d) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

}  // namespace pelto
