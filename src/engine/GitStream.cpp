/*
 * Turns the text stream of git fast-export into blobs and commits, handed out one at a time by
 * Next. Bytes come from the source through a growing buffer (Fill, ReadLine), and Next chooses the
 * reader by the command word. Blob and commit data is read by ReadData straight from that buffer,
 * so LFs inside the bytes never split them into lines. A commit's changes end at an empty line or
 * at a line that is no change; that line is pushed back for the next Next. Quoted paths are
 * unquoted with C-style escapes, and GitQuotedPath quotes a path the same way.
 */
#include "engine/GitStream.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/Errors.h"
#include "store/Zlib.h"

namespace pelto {

namespace {

// The most room a data block is given before its bytes come.
constexpr std::uint64_t kDataRoomAtOnce = std::uint64_t{64} << 20;

// Consumes `word` from the front only when it is there; on false `line` is left as it was, so
// callers can try one word after another.
bool TakeWord(std::string_view& line, std::string_view word) {
  if (!line.starts_with(word)) return false;
  line.remove_prefix(word.size());
  return true;
}

// True only when all of `text` is an octal number that fits 32 bits: "100644" gives 0100644, while
// "10064x" fails because parsing stops before the x.
bool Octal(std::string_view text, std::uint32_t& value) {
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
  return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

// A quoted path at the start of `text`: its end (after the closing quote)
// goes to `end`. False when the quotes do not close.
bool UnquoteAt(std::string_view text, std::string& out, std::size_t& end) {
  // Scanning starts at index 1, past the opening quote that callers have already checked.
  out.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return true;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last character leaves the quotes unclosed.
    if (++i >= text.size()) return false;
    const char e = text[i];
    switch (e) {
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'v':
        out.push_back('\v');
        break;
      default:
        // The first digit must be 0 to 3 so the value fits one byte (at most \377, 255), and all
        // three characters must be present. "\303\251" gives the bytes 0xC3 0xA9. A bad digit
        // makes the whole path fail rather than be taken literally.
        if (e >= '0' && e <= '3' && i + 2 < text.size()) {
          // Three octal digits: a byte (non-ASCII names come so).
          std::uint32_t v = 0;
          if (!Octal(text.substr(i, 3), v)) return false;
          out.push_back(static_cast<char>(v));
          // The loop's ++i then moves past the third digit.
          i += 2;
        } else {
          out.push_back(e);  // \" and \\ and whatever else stands for itself
        }
    }
  }
  return false;
}

// Reads "name <email> seconds zone". The name is the text before '<' with trailing spaces cut, and
// the email is the text up to the first '>' after it. So "x <y> 12 +0200" gives Name "x", EMail
// "y", Seconds 12 and Zone "+0200". `ok` is false without '>' or when the seconds are not wholly a
// number. The zone stays empty when nothing follows the seconds.
TGitIdent ReadIdent(std::string_view line, bool& ok) {
  TGitIdent who;
  const auto lt = line.find('<');
  const auto gt = lt == std::string_view::npos ? lt : line.find('>', lt);
  ok = gt != std::string_view::npos;
  if (!ok) return who;
  std::string_view name = line.substr(0, lt);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  who.Name = std::string(name);
  who.EMail = std::string(line.substr(lt + 1, gt - lt - 1));
  std::string_view when = line.substr(gt + 1);
  while (!when.empty() && when.front() == ' ') when.remove_prefix(1);
  const auto space = when.find(' ');
  const std::string_view seconds = when.substr(0, space);
  const auto [p, ec] =
      std::from_chars(seconds.data(), seconds.data() + seconds.size(), who.Seconds);
  ok = ec == std::errc() && p == seconds.data() + seconds.size();
  if (space != std::string_view::npos) who.Zone = std::string(when.substr(space + 1));
  return who;
}

}  // namespace

// Unquoted text comes back as it is. Quoted text must be one closed quoted string with nothing
// after it, else EDamaged.
std::string GitUnquotedPath(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string out;
  std::size_t end = 0;
  if (!UnquoteAt(text, out, end) || end != text.size())
    throw EDamaged(Format("The git stream cannot be read: a path is not closed: %.*s",
                          static_cast<int>(text.size()), text.data()));
  return out;
}

// The result is always quoted: '"' and '\' get a backslash, LF becomes \n, and other bytes below
// 32 and 127 become three octal digits (tab, 9, gives \011). Bytes from 128 pass as they are.
// UnquoteAt reads each of these forms back to the byte.
std::string GitQuotedPath(std::string_view path) {
  std::string out = "\"";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (b < 32 || b == 127) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      out += octal;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// ---- the reader -------------------------------------------------------------------------

TGitStreamReader::TGitStreamReader(TSource source) : source_(std::move(source)) {}

// lineNumber_ counts the lines consumed, LFs inside data blocks included, so the number points
// into the stream itself.
void TGitStreamReader::Fail(const std::string& why) const {
  throw EDamaged(Format("The git stream cannot be read (line %llu): %s",
                        static_cast<unsigned long long>(lineNumber_), why.c_str()));
}

// Drops the bytes before at_ first, so the buffer holds only unread bytes, then appends up to 64
// KiB. A read of zero sets ended_, and later calls return false without asking the source again.
bool TGitStreamReader::Fill() {
  if (ended_) return false;
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + (1 << 16));
  const std::size_t got = source_(buffer_.data() + old, 1 << 16);
  buffer_.resize(old + got);
  if (got == 0) ended_ = true;
  return got > 0;
}

// A pushed-back line is not counted again, because it was counted when first read. The LF is not
// part of the line.
bool TGitStreamReader::ReadLine(std::string& line) {
  if (hasPushed_) {
    hasPushed_ = false;
    line = std::move(pushed_);
    return true;
  }
  for (;;) {
    const auto lf = buffer_.find('\n', at_);
    if (lf != std::string::npos) {
      line.assign(buffer_, at_, lf - at_);
      at_ = lf + 1;
      ++lineNumber_;
      return true;
    }
    // Once the source is exhausted, a rest without LF is returned once; the call after it returns
    // false.
    if (!Fill()) {
      if (at_ >= buffer_.size()) return false;
      line.assign(buffer_, at_, std::string::npos);  // a last line without LF
      at_ = buffer_.size();
      ++lineNumber_;
      return true;
    }
  }
}

// Holds one line only; a second push before a read replaces the first.
void TGitStreamReader::PushBack(std::string line) {
  pushed_ = std::move(line);
  hasPushed_ = true;
}

// "data <<END" reads lines up to one exactly equal to END and gives each its LF back, so the lines
// "a", "b", "END" give "a\nb\n". "data N" takes exactly N bytes, refilling as needed.
std::string TGitStreamReader::ReadData(std::string_view line) {
  if (!TakeWord(line, "data ")) Fail("'data' expected");
  std::string data;
  if (TakeWord(line, "<<")) {
    // Delimited: the lines up to the delimiter, each with its LF.
    const std::string delimiter(line);
    std::string l;
    for (;;) {
      if (!ReadLine(l)) Fail("the data ends before its delimiter");
      if (l == delimiter) return data;
      data += l;
      data.push_back('\n');
    }
  }
  std::uint64_t count = 0;
  const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), count);
  if (ec != std::errc() || p != line.data() + line.size()) Fail("a data length expected");
  // The length is the stream's word: a block longer than any content the
  // repository stores is refused before anything is set aside for it, and
  // the room set aside at once is bounded (a stream that ends early has
  // not made this program hold what it promised).
  if (count > kMaxContentSize)
    Fail(Format("a data block of %llu bytes is larger than the largest content (%s)",
                static_cast<unsigned long long>(count), kMaxContentSizeText));
  // At most 64 MiB is reserved up front; a larger block grows only as its bytes arrive.
  data.reserve(static_cast<std::size_t>(std::min(count, kDataRoomAtOnce)));
  while (data.size() < count) {
    if (at_ >= buffer_.size() && !Fill()) Fail("the stream ends inside a data block");
    // Takes what is buffered up to the rest of the count: 100000 bytes with 65536 buffered take
    // 65536, then a refill.
    const std::size_t n = std::min<std::uint64_t>(count - data.size(), buffer_.size() - at_);
    data.append(buffer_, at_, n);
    at_ += n;
  }
  for (char c : data) lineNumber_ += c == '\n';
  // An LF may follow the data.
  if (at_ >= buffer_.size()) Fill();
  // When the stream has ended, nothing follows and nothing is taken.
  if (at_ < buffer_.size() && buffer_[at_] == '\n') {
    ++at_;
    ++lineNumber_;
  }
  return data;
}

// Like GitUnquotedPath, but the failure names the stream line.
std::string TGitStreamReader::Path(std::string_view text) const {
  std::string out;
  std::size_t end = 0;
  if (text.empty() || text.front() != '"') return std::string(text);
  if (!UnquoteAt(text, out, end) || end != text.size())
    Fail("a path is not closed: " + std::string(text));
  return out;
}

// A blob without a mark line keeps an empty mark; the first line that is neither mark nor
// original-oid must be its data.
void TGitStreamReader::ReadBlob() {
  blobMark_.clear();
  std::string line;
  for (;;) {
    if (!ReadLine(line)) Fail("the stream ends inside a blob");
    std::string_view l = line;
    if (TakeWord(l, "mark ")) {
      blobMark_ = std::string(l);
    } else if (l.starts_with("original-oid ")) {
      continue;
    } else {
      blobData_ = ReadData(l);
      return;
    }
  }
}

// The header ends at its first "data" line, which is the message; author, committer and mark may
// come in any order before it.
void TGitStreamReader::ReadCommit(std::string_view ref) {
  commit_ = TGitCommit{};
  commit_.Ref = std::string(ref);
  std::string line;
  // The header, up to the message.
  for (;;) {
    if (!ReadLine(line)) Fail("the stream ends inside a commit");
    std::string_view l = line;
    bool ok = true;
    if (TakeWord(l, "mark ")) {
      commit_.Mark = std::string(l);
    } else if (TakeWord(l, "author ")) {
      commit_.Author = ReadIdent(l, ok);
    } else if (TakeWord(l, "committer ")) {
      commit_.Committer = ReadIdent(l, ok);
    } else if (l.starts_with("original-oid ") || l.starts_with("encoding ")) {
      continue;
    } else if (l.starts_with("gpgsig ")) {
      // A signature: its data is not the message.
      if (!ReadLine(line)) Fail("the stream ends inside a commit");
      // The line after gpgsig must be its data line, or ReadData fails.
      ReadData(line);
    } else if (l.starts_with("data ")) {
      commit_.Message = ReadData(l);
      break;
    } else {
      Fail("a commit's header holds '" + line + "'");
    }
    if (!ok) Fail("an author or committer is not understood: '" + line + "'");
  }
  // With neither name nor email, the author is taken from the committer.
  if (commit_.Author.EMail.empty() && commit_.Author.Name.empty())
    commit_.Author = commit_.Committer;
  // The parents and the file changes, up to an empty line or the next command.
  while (ReadLine(line)) {
    std::string_view l = line;
    if (l.empty()) break;
    if (TakeWord(l, "from ")) {
      commit_.From = std::string(l);
      continue;
    }
    if (TakeWord(l, "merge ")) {
      commit_.Merges.emplace_back(l);
      continue;
    }
    TGitFileChange c;
    if (l == "deleteall") {
      c.Kind = TGitFileChange::gfDeleteAll;
    } else if (TakeWord(l, "M ")) {
      const auto s1 = l.find(' ');
      const auto s2 = s1 == std::string_view::npos ? s1 : l.find(' ', s1 + 1);
      if (s2 == std::string_view::npos || !Octal(l.substr(0, s1), c.Mode))
        Fail("a file change is not understood: '" + line + "'");
      // The short modes 644 and 755 become kGitFile and kGitExecutable, so later mode checks see
      // one value for each.
      if (c.Mode == 0644) c.Mode = kGitFile;
      if (c.Mode == 0755) c.Mode = kGitExecutable;
      // "M 100644 :3 a b.txt" gives mode 0100644, Blob ":3" and Path "a b.txt": the path is
      // everything after the second space, spaces included.
      const std::string_view source = l.substr(s1 + 1, s2 - s1 - 1);
      c.Path = Path(l.substr(s2 + 1));
      if (source == "inline") {
        std::string data;
        // Inline content comes as a data command on the next line.
        if (!ReadLine(data)) Fail("the stream ends before inline data");
        c.Inline = ReadData(data);
      } else {
        c.Blob = std::string(source);
      }
    } else if (TakeWord(l, "D ")) {
      c.Kind = TGitFileChange::gfDelete;
      c.Path = Path(l);
    } else if (l.starts_with("R ") || l.starts_with("C ")) {
      c.Kind = l[0] == 'R' ? TGitFileChange::gfRename : TGitFileChange::gfCopy;
      l.remove_prefix(2);
      std::size_t end = 0;
      // An unquoted source ends at the first space, so it cannot hold one: 'R a.txt "b c.txt"'
      // gives Source "a.txt" and Path "b c.txt".
      if (!l.empty() && l.front() == '"') {
        if (!UnquoteAt(l, c.Source, end)) Fail("a path is not closed: '" + line + "'");
      } else {
        end = l.find(' ');
        if (end == std::string_view::npos) Fail("a rename needs two paths: '" + line + "'");
        c.Source = std::string(l.substr(0, end));
      }
      // A quoted source must be followed by one space and the target.
      if (end >= l.size() || l[end] != ' ') Fail("a rename needs two paths: '" + line + "'");
      c.Path = Path(l.substr(end + 1));
    } else if (TakeWord(l, "N ")) {
      // A note: not a file of the commit.
      if (l.starts_with("inline ")) {
        std::string data;
        if (!ReadLine(data)) Fail("the stream ends before inline data");
        ReadData(data);
      }
      continue;
    } else {
      // The next command.
      PushBack(std::move(line));
      break;
    }
    commit_.Changes.push_back(std::move(c));
  }
}

// After "done", done_ stays set and every call returns giEnd without reading. A source that ends
// without "done" also gives giEnd.
TGitStreamReader::TItem TGitStreamReader::Next() {
  std::string line;
  while (!done_ && ReadLine(line)) {
    std::string_view l = line;
    if (l == "blob") {
      ReadBlob();
      return giBlob;
    }
    if (TakeWord(l, "commit ")) {
      ReadCommit(l);
      return giCommit;
    }
    if (l == "done") {
      done_ = true;
      break;
    }
    if (TakeWord(l, "tag ")) {
      // A tag names a commit; its message is read past.
      while (ReadLine(line) && !line.starts_with("data ")) {
      }
      if (line.starts_with("data ")) ReadData(line);
      continue;
    }
    if (l.empty() || l.starts_with("reset ") || l.starts_with("from ") ||
        l.starts_with("progress ") || l.starts_with("feature ") || l.starts_with("option ") ||
        l == "checkpoint" || l == "alias" || l.starts_with("mark ") || l.starts_with("to ") ||
        l.starts_with("#"))
      continue;
    // Any other line ends the reading, since its shape is unknown.
    Fail("'" + line + "' is not a command of the stream");
  }
  return giEnd;
}

}  // namespace pelto
