#pragma once
// git's fast-export/fast-import stream: the commands a history is carried
// in between version-control programs. The reader takes what git
// fast-export writes (blobs, commits with their file changes, resets, tags
// and the rest read past); the writer's helpers spell what git fast-import
// reads. Paths are git's: '/' between folders, bytes as they are.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// An author or committer line: "Name <e-mail> seconds zone".
struct TGitIdent {
  std::string Name;
  std::string EMail;
  std::int64_t Seconds = 0;  // since 1970-01-01 UTC
  std::string Zone;          // "+0200"
};

struct TGitFileChange {
  enum TKind : std::uint8_t { gfModify, gfDelete, gfRename, gfCopy, gfDeleteAll };
  TKind Kind = gfModify;
  std::uint32_t Mode = 0;  // a modify's mode, octal: 0100644, 0100755, 0120000, 0160000
  std::string Path;        // the file, or a rename's or copy's target
  std::string Source;      // a rename's or copy's source
  std::string Blob;        // a modify's data: ":mark" or an object name; empty for inline data
  std::string Inline;      // a modify's inline data
};

// Modes of a modify.
constexpr std::uint32_t kGitFile = 0100644;
constexpr std::uint32_t kGitExecutable = 0100755;
constexpr std::uint32_t kGitLink = 0120000;       // a symbolic link: the data is its target
constexpr std::uint32_t kGitSubmodule = 0160000;  // a commit of another repository
constexpr std::uint32_t kGitTree = 040000;

struct TGitCommit {
  std::string Ref;
  std::string Mark;  // ":N", or empty
  TGitIdent Author;
  TGitIdent Committer;
  std::string Message;  // the bytes as git stores them
  std::string From;     // the first parent, or empty
  std::vector<std::string> Merges;
  std::vector<TGitFileChange> Changes;
};

class TGitStreamReader {
 public:
  // `source` fills a buffer and answers how much it put there; 0 at the end.
  using TSource = std::function<std::size_t(char* buffer, std::size_t size)>;
  explicit TGitStreamReader(TSource source);

  enum TItem { giBlob, giCommit, giEnd };
  // Reads up to the next blob or commit, past every other command; giEnd
  // at "done" or where the stream ends. Raises EDamaged "The git stream
  // cannot be read (line N): ..." for what is not a command of the stream.
  TItem Next();
  // The last blob's mark (":N", or empty) and bytes, which the caller may
  // take.
  const std::string& BlobMark() const { return blobMark_; }
  std::string& BlobData() { return blobData_; }
  // The last commit, which the caller may take.
  TGitCommit& Commit() { return commit_; }
  // Whether the stream ended with "done" (a stream written with git's
  // --use-done-feature ends so only when it is whole).
  bool SawDone() const { return done_; }

 private:
  // The next line without its LF; false at the end of the stream.
  bool ReadLine(std::string& line);
  void PushBack(std::string line);
  // The bytes of a "data" command whose line was `line`.
  std::string ReadData(std::string_view line);
  // A path of a file change, unquoted.
  std::string Path(std::string_view text) const;
  void ReadBlob();
  void ReadCommit(std::string_view line);
  [[noreturn]] void Fail(const std::string& why) const;
  bool Fill();

  TSource source_;
  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool hasPushed_ = false;
  std::string pushed_;
  std::uint64_t lineNumber_ = 0;
  bool done_ = false;
  std::string blobMark_;
  std::string blobData_;
  TGitCommit commit_;
};

// A path as the stream writes it: in double quotes with C escapes, which
// fast-import reads in every place a path may stand.
std::string GitQuotedPath(std::string_view path);
// The path a quoted or bare path of the stream stands for.
std::string GitUnquotedPath(std::string_view text);

}  // namespace pelto
