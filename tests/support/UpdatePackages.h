#pragma once
// Update packages for the tests: key pairs of their own, signatures, zip
// archives built in memory, and archives whose entries claim another size.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelto::test {

struct KeyPair {
  std::string PublicKey;   // 32 bytes
  std::string PrivateKey;  // 32 bytes
};

KeyPair NewKeyPair();
// The detached Ed25519 signature of `data`.
std::string Sign(const std::string& data, const KeyPair& key);

// A zip archive of the entries (name, bytes), deflated, in order.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);
// `zip` with the uncompressed size of entry `name` stated as `size` in its
// local header and in the central directory.
std::string WithStatedSize(std::string zip, const std::string& name, std::uint32_t size);

}  // namespace pelto::test
