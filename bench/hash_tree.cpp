// The peer of a clean scan: reads every file of a tree whole and hashes it
// with OpenSSL's SHA-256, in one thread. Prints the number of files.

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  long files = 0;
  unsigned char fold = 0;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(argv[1]);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".Pelto" || it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EVP_Digest(data.data(), data.size(), digest, &len, md, nullptr);
    fold ^= digest[0];
    ++files;
  }
  std::printf("%ld files (%u)\n", files, fold);
  return 0;
}
