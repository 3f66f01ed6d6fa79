#include "store/TextLines.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "store/Content.h"
#include "store/Progress.h"

namespace pelto {

namespace {

// A text in one spelling of its lines: every line followed by LF. Two
// texts hold the same lines exactly when these spellings are the same
// bytes (a lone CR or a CR LF becomes LF, and a last line without a
// terminator gets one).
class CanonicalText {
 public:
  explicit CanonicalText(const TContent& content) : reader_(content) {}

  // The next canonical bytes; empty at the end.
  std::string_view Next() {
    while (!ended_) {
      const std::string_view piece = reader_.Next();
      read_ += piece.size();
      if (piece.empty()) {
        ended_ = true;
        if (any_ && last_ != '\n') return "\n";
        return {};
      }
      std::string_view out = piece;
      // Without a CR, and with none just before, the piece is spelt
      // already.
      if (pendingCr_ || std::memchr(piece.data(), '\r', piece.size())) {
        spelt_.clear();
        for (const char c : piece) {
          if (pendingCr_) {
            pendingCr_ = false;
            if (c == '\n') continue;
          }
          if (c == '\r') {
            spelt_.push_back('\n');
            pendingCr_ = true;
          } else {
            spelt_.push_back(c);
          }
        }
        out = spelt_;
      }
      if (!out.empty()) {
        any_ = true;
        last_ = out.back();
        return out;
      }
    }
    return {};
  }
  std::uint64_t Read() const { return read_; }

 private:
  TContentReader reader_;
  std::string spelt_;
  bool pendingCr_ = false;
  bool ended_ = false;
  bool any_ = false;  // a byte was spelt
  char last_ = '\0';  // the last byte spelt
  std::uint64_t read_ = 0;
};

}  // namespace

bool SameLines(const TContent& a, const TContent& b, TProgress* progress, std::uint64_t* readOfB) {
  CanonicalText x(a), y(b);
  std::string_view p, q;
  std::uint64_t told = 0;
  for (;;) {
    if (readOfB) *readOfB = y.Read();
    if (progress) {
      progress->CheckCancelled();
      if (y.Read() != told) progress->Advance(0, y.Read() - told);
      told = y.Read();
    }
    if (p.empty()) p = x.Next();
    if (q.empty()) q = y.Next();
    if (p.empty() || q.empty()) return p.empty() && q.empty();
    const std::size_t n = std::min(p.size(), q.size());
    if (std::memcmp(p.data(), q.data(), n) != 0) return false;
    p.remove_prefix(n);
    q.remove_prefix(n);
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Room for them all at once: a large text is not copied as its list grows.
  // (A CR LF counts twice here, which is room to spare at most.)
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                         std::count(text.begin(), text.end(), '\r')) +
                1);
  size_t start = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.push_back(text.substr(start));
  return lines;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  const std::string text = platform::ReadFile(path, platform::kMaxTextFileSize);
  std::vector<std::string> out;
  for (auto line : SplitLines(text)) out.emplace_back(line);
  return out;
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  platform::WriteFileAtomic(path, text);
}

}  // namespace pelto
