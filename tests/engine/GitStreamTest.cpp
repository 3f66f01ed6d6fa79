// git's fast-export stream as the import reads it: every form of path,
// data and commit header that git writes, and where a stream that is not
// one fails.

#include <gtest/gtest.h>

#include "engine/GitStream.h"
#include "platform/Errors.h"

namespace pelto {
namespace {

// A reader over `text`, fed a few bytes at a time so that every command
// crosses the pieces.
struct Reader {
  // The source hands out at most 7 bytes per call, fewer if the caller asks for less or less text
  // remains, and 0 once at_ reaches the end; a 20-byte text thus arrives as 7, 7, 6, then 0.
  explicit Reader(std::string text)
      : text_(std::move(text)), reader_([this](char* buffer, std::size_t size) {
          const std::size_t n = std::min<std::size_t>({size, 7, text_.size() - at_});
          text_.copy(buffer, n, at_);
          at_ += n;
          return n;
        }) {}
  // Dereferencing gives the wrapped reader, so the tests write r->Next().
  TGitStreamReader& operator*() { return reader_; }
  TGitStreamReader* operator->() { return &reader_; }
  std::string text_;
  std::size_t at_ = 0;
  // Declared after text_ and at_, so both are initialised before the reader is built around the
  // source that reads them; the source captures this, so the Reader is used where it was
  // constructed.
  TGitStreamReader reader_;
};

TEST(GitStream, ReadsWhatFastExportWrites) {
  Reader r(
      "feature done\n"
      "blob\nmark :1\noriginal-oid 1234\ndata 3\na\nb\n"  // an LF after the data
      "blob\nmark :2\ndata 2\nxy"                         // none
      "reset refs/heads/main\n"
      "commit refs/heads/main\nmark :3\n"
      "author J\xc3\xb6rg <j@example.org> 1600000000 +0200\n"
      "committer C <c@example.org> 1600000077 -0500\n"
      "gpgsig sha256 openpgp\ndata 5\nsig\n\n"
      "data <<EOT\nline one\nline two\nEOT\n"
      "from :9\nmerge :8\n"
      "M 100644 :1 \"\\303\\244 x\\t\\\"q\\\\.txt\"\n"
      "M 644 :2 plain name.txt\n"
      "M 100755 inline run.sh\ndata 4\nrun\n\n"
      "D \"gone file\"\n"
      "R \"old name\" new/name\n"
      "C src dst\n"
      "M 160000 0123456789abcdef module\n"
      "deleteall\n"
      "\n"
      "tag v1\nfrom :3\ntagger T <t@x> 1 +0000\ndata 3\ntag\n"
      "progress 1 objects\n"
      "commit refs/heads/main\ncommitter Only <o@x> 5 +0000\ndata 0\nD x\n"
      "done\n"
      "blob\n");  // nothing after done is read
  // The leading feature line yields no item, and the LF after the first blob's 3 bytes is not part
  // of its data.
  ASSERT_EQ(r->Next(), TGitStreamReader::giBlob);
  EXPECT_EQ(r->BlobMark(), ":1");
  EXPECT_EQ(r->BlobData(), "a\nb");
  // A data block with no LF after it is followed at once by the next command, and the reset before
  // the commit yields no item of its own.
  ASSERT_EQ(r->Next(), TGitStreamReader::giBlob);
  EXPECT_EQ(r->BlobData(), "xy");
  ASSERT_EQ(r->Next(), TGitStreamReader::giCommit);
  const TGitCommit c = r->Commit();
  EXPECT_EQ(c.Mark, ":3");
  EXPECT_EQ(c.Author.Name, "J\xc3\xb6rg");
  EXPECT_EQ(c.Author.EMail, "j@example.org");
  EXPECT_EQ(c.Author.Seconds, 1600000000);
  EXPECT_EQ(c.Author.Zone, "+0200");
  EXPECT_EQ(c.Committer.Seconds, 1600000077);
  // The <<EOT form keeps each line's LF up to the terminator line; the gpgsig block before it,
  // itself in data form, does not become the message.
  EXPECT_EQ(c.Message, "line one\nline two\n");
  EXPECT_EQ(c.From, ":9");
  EXPECT_EQ(c.Merges, std::vector<std::string>{":8"});
  // Eight changes: two M with marks, one M with inline data, D, R, C, the submodule M and
  // deleteall; the empty line ends the commit.
  ASSERT_EQ(c.Changes.size(), 8u);
  EXPECT_EQ(c.Changes[0].Path, "\xc3\xa4 x\t\"q\\.txt");
  EXPECT_EQ(c.Changes[0].Blob, ":1");
  EXPECT_EQ(c.Changes[0].Mode, kGitFile);
  EXPECT_EQ(c.Changes[1].Path, "plain name.txt");
  EXPECT_EQ(c.Changes[1].Mode, kGitFile);
  // The inline block of 4 bytes is the whole of "run\n"; the empty line after it is the LF that
  // may follow data.
  EXPECT_EQ(c.Changes[2].Inline, "run\n");
  EXPECT_EQ(c.Changes[2].Mode, kGitExecutable);
  EXPECT_EQ(c.Changes[3].Kind, TGitFileChange::gfDelete);
  EXPECT_EQ(c.Changes[3].Path, "gone file");
  EXPECT_EQ(c.Changes[4].Kind, TGitFileChange::gfRename);
  EXPECT_EQ(c.Changes[4].Source, "old name");
  EXPECT_EQ(c.Changes[4].Path, "new/name");
  EXPECT_EQ(c.Changes[5].Kind, TGitFileChange::gfCopy);
  EXPECT_EQ(c.Changes[5].Source, "src");
  // Mode 160000 names a commit by its id rather than a mark, and becomes kGitSubmodule.
  EXPECT_EQ(c.Changes[6].Mode, kGitSubmodule);
  EXPECT_EQ(c.Changes[7].Kind, TGitFileChange::gfDeleteAll);
  // The tag and progress commands yield no item, so the next item is the second commit.
  ASSERT_EQ(r->Next(), TGitStreamReader::giCommit);
  // Without an author, the committer wrote it.
  EXPECT_EQ(r->Commit().Author.Name, "Only");
  EXPECT_EQ(r->Commit().Changes.size(), 1u);
  // After done the reader ends even though a blob command follows, and SawDone reports that the
  // stream was finished.
  EXPECT_EQ(r->Next(), TGitStreamReader::giEnd);
  EXPECT_TRUE(r->SawDone());
}

// Each text must throw EDamaged whose message holds the part given, counting the stream's lines
// from 1; the first text stops after 2 of the 3 bytes its data line announces.
TEST(GitStream, WhatIsNoStreamFailsNamingTheLine) {
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"blob\nmark :1\ndata 3\nab", "(line 3): the stream ends inside a data block"},
           {"commit refs/heads/x\ncommitter C <c> 1 +0000\ndata 0\nM 100644 :1 \"open\n",
            "(line 4): a path is not closed"},
           {"\n\nhello\n", "(line 3): 'hello' is not a command of the stream"},
           {"commit x\nauthor nobody\n", "(line 2): an author or committer is not understood"},
           {"blob\ndata 6999999999991\nhello\n",
            "(line 2): a data block of 6999999999991 bytes is larger than the largest content "
            "(1 GiB)"},
       }) {
    SCOPED_TRACE(text);
    Reader r(text);
    try {
      while (r->Next() != TGitStreamReader::giEnd) {
      }
      ADD_FAILURE() << "read without a failure";
    } catch (const EDamaged& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  // A stream cut short is told by its missing "done".
  Reader cut("blob\nmark :1\ndata 1\na\n");
  EXPECT_EQ(cut->Next(), TGitStreamReader::giBlob);
  EXPECT_EQ(cut->Next(), TGitStreamReader::giEnd);
  EXPECT_FALSE(cut->SawDone());
}

// Bytes 1 to 255 go through quoting: the quoted form holds no LF, so it fits on one command line,
// and unquoting gives back every byte; a name without quotes comes back as it is.
TEST(GitStream, EveryByteOfAPathGoesThroughQuotes) {
  std::string path;
  for (int b = 1; b < 256; ++b) path.push_back(static_cast<char>(b));
  const std::string quoted = GitQuotedPath(path);
  EXPECT_EQ(quoted.find('\n'), std::string::npos);
  EXPECT_EQ(GitUnquotedPath(quoted), path);
  EXPECT_EQ(GitUnquotedPath("bare name"), "bare name");
}

}  // namespace
}  // namespace pelto
