#pragma once
// SHA-256 digests of whole contents (FIPS 180-4, through OpenSSL's EVP).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelto {

using TDigest = std::array<std::uint8_t, 32>;

// The digest of `data`; all zero for an empty content, which is not hashed.
TDigest CalcSha256(std::string_view data);
bool IsZeroDigest(const TDigest& d);
std::string DigestToHex(const TDigest& d);

}  // namespace pelto
