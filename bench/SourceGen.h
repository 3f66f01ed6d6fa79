#pragma once
// Deterministic source-like text for benchmarks: C-like lines built from a
// fixed vocabulary, so that it compresses about as well as real code.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace pelto::bench {

class SourceGen {
 public:
  explicit SourceGen(std::uint32_t seed) : rng_(seed) {}

  std::string Line() {
    static const std::vector<std::string> words = {
        "int",      "return",   "if",          "else",
        "for",      "while",    "const",       "auto",
        "static",   "void",     "std::string", "size_t",
        "buffer",   "count",    "index",       "result",
        "value",    "node",     "next",        "prev",
        "data",     "length",   "offset",      "error",
        "status",   "config",   "handle",      "context",
        "item",     "list",     "map",         "key",
        "self",     "this",     "nullptr",     "true",
        "false",    "struct",   "class",       "public:",
        "private:", "template", "typename",    "std::vector<int>",
        "uint32_t", "char*",    "->",          "::",
        "&&",       "||",       "==",          "!=",
        "<=",       "+=",       "++",          "(",
        ")",        "{",        "}",           ";",
        ",",        "=",        "0",           "1",
        "42",       "0xff",     "// TODO",     "/* note */",
        "#include", "<stdio.h>"};
    std::uniform_int_distribution<int> nWords(1, 12), indent(0, 4),
        pick(0, static_cast<int>(words.size()) - 1);
    std::string line(static_cast<size_t>(indent(rng_)) * 4, ' ');
    const int n = nWords(rng_);
    for (int i = 0; i < n; ++i) {
      if (i) line += ' ';
      line += words[static_cast<size_t>(pick(rng_))];
      if (pick(rng_) < 4) line += std::to_string(rng_() % 1000);
    }
    return line;
  }

  // About `bytes` bytes of lines ended by LF.
  std::string Text(std::size_t bytes) {
    std::string t;
    t.reserve(bytes + 128);
    while (t.size() < bytes) {
      t += Line();
      t += '\n';
    }
    return t;
  }

  std::uint32_t Next() { return rng_(); }

 private:
  std::mt19937 rng_;
};

// The workflow benchmarks' tree under `root`: folders of 100 files of 0.5
// to 19.5 KB (5,000 files: 50 folders, about 50 MB), the same in every run.
inline void GenerateSourceTree(const std::string& root, int files = 5000) {
  SourceGen gen(2024);
  const char* exts[] = {".c", ".h", ".cpp", ".txt", ".py"};
  for (int d = 0, made = 0; made < files; ++d) {
    const std::string dir = root + "/module" + std::to_string(d);
    platform::CreateDirectories(dir);
    for (int f = 0; f < 100 && made < files; ++f, ++made) {
      const std::size_t size = 500 + gen.Next() % 19000;
      platform::WriteFileAtomic(dir + "/file" + std::to_string(f) + exts[(d + f) % 5],
                                gen.Text(size));
    }
  }
}

}  // namespace pelto::bench
