/*
 * Builds signed update packages for tests with OpenSSL and libzip. NewKeyPair and Sign pass
 * Ed25519 keys around as raw 32-byte strings, so a pair made once can later be handed to Sign as
 * plain bytes. MakeZip writes the entries into an in-memory zip source and reads the finished
 * archive back out as one string. WithStatedSize then patches little-endian size fields in that
 * string, so that an entry claims a size other than its real one.
 */
#include "support/UpdatePackages.h"

#include <openssl/evp.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace pelto::test {

namespace {

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Zip stores its fields little-endian, so the bytes 50 4b 03 04 read as 0x04034b50.
std::uint32_t Read32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

std::uint16_t Read16(const std::string& s, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}

// Writes the low byte first, mirroring Read32, so Read32 of the written bytes gives v back.
void Write32(std::string& s, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

KeyPair NewKeyPair() {
  // The deleter frees the key on every way out, including when Require throws.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  Require(key != nullptr, "no key made");
  KeyPair pair;
  pair.PublicKey.resize(32);
  pair.PrivateKey.resize(32);
  // n goes in as the buffer size and comes back as the length written; both raw Ed25519 keys are
  // 32 bytes.
  size_t n = 32;
  Require(EVP_PKEY_get_raw_public_key(
              key.get(), reinterpret_cast<unsigned char*>(pair.PublicKey.data()), &n) == 1,
          "no public key");
  n = 32;
  Require(EVP_PKEY_get_raw_private_key(
              key.get(), reinterpret_cast<unsigned char*>(pair.PrivateKey.data()), &n) == 1,
          "no private key");
  return pair;
}

std::string Sign(const std::string& data, const KeyPair& pair) {
  // The key is rebuilt from the 32 raw private bytes alone, so PublicKey plays no part in signing.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                   reinterpret_cast<const unsigned char*>(pair.PrivateKey.data()),
                                   pair.PrivateKey.size()),
      EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, hence the null digest and the single EVP_DigestSign call
  // over all of data.
  Require(key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1,
          "cannot sign");
  std::string signature(64, '\0');
  size_t n = signature.size();
  Require(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &n,
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1,
          "signing failed");
  // n comes back as the real length, 64 for Ed25519.
  signature.resize(n);
  return signature;
}

std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  Require(memory != nullptr, "no zip source");
  // The added reference keeps the source alive through zip_close, which drops the archive's
  // reference; zip_source_free at the end drops this one.
  zip_source_keep(memory);
  zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  Require(archive != nullptr, "no zip archive");
  for (const auto& [name, data] : entries) {
    // With freep 0, the source points at the entry's bytes without owning them; they are read at
    // zip_close, while entries is still alive.
    zip_source_t* content = zip_source_buffer(archive, data.data(), data.size(), 0);
    // ZIP_FL_ENC_RAW stores the name's bytes as given. Without an overwrite flag, a second entry
    // with the same name fails here and throws.
    Require(content && zip_file_add(archive, name.c_str(), content, ZIP_FL_ENC_RAW) >= 0,
            "cannot add an entry");
  }
  // zip_close writes the whole archive into the memory source and frees archive, so archive must
  // not be used after it.
  Require(zip_close(archive) == 0, "cannot write the archive");
  std::string out;
  Require(zip_source_open(memory) == 0, "cannot read the archive");
  char buffer[4096];
  for (;;) {
    const zip_int64_t n = zip_source_read(memory, buffer, sizeof buffer);
    Require(n >= 0, "cannot read the archive");
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  zip_source_close(memory);
  zip_source_free(memory);
  zip_error_fini(&error);
  return out;
}

std::string WithStatedSize(std::string zip, const std::string& name, std::uint32_t size) {
  bool found = false;
  // Every offset is tried; at + 46 keeps the fixed part of a central header, the larger of the two
  // header kinds, within the string.
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    const std::uint32_t signature = Read32(zip, at);
    // Local header: size at 22, name length at 26, name at 30.
    if (signature == 0x04034b50 && Read16(zip, at + 26) == name.size() &&
        zip.compare(at + 30, name.size(), name) == 0) {
      // Only local-header matches set found, so a name absent from every local header throws even
      // if the central directory lists it.
      Write32(zip, at + 22, size);
      found = true;
    }
    // Central directory: size at 24, name length at 28, name at 46.
    if (signature == 0x02014b50 && Read16(zip, at + 28) == name.size() &&
        zip.compare(at + 46, name.size(), name) == 0)
      Write32(zip, at + 24, size);
  }
  Require(found, "no such entry");
  return zip;
}

}  // namespace pelto::test
