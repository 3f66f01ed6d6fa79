/*
 * Cuts both lines into tokens, compares the token sequences with the line comparer, and marks
 * every token inside a changed block. It then folds neighbouring tokens of one state into byte
 * runs for each side. The runs rely on every token being a view into its own line.
 */
#include "diff/WordDiff.h"

#include "diff/uMyDiff.h"

namespace pelto {

namespace {

enum class TokenClass { Word, Blank, Other };

TokenClass ClassOf(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes 0x80 and above join words, so a UTF-8 sequence is never split inside a word.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
      u >= 0x80)
    return TokenClass::Word;
  if (c == ' ' || c == '\t') return TokenClass::Blank;
  return TokenClass::Other;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const TokenClass kind = ClassOf(line[i]);
    std::size_t end = i + 1;
    // Other characters stay one byte each, so "+=" gives two tokens.
    if (kind != TokenClass::Other)
      while (end < line.size() && ClassOf(line[end]) == kind) ++end;
    tokens.push_back(line.substr(i, end - i));
    i = end;
  }
  return tokens;
}

// Runs of one side from the token ranges the comparer found changed on it.
std::vector<TWordRun> Runs(std::string_view line, const std::vector<std::string_view>& tokens,
                           const std::vector<bool>& changed) {
  std::vector<TWordRun> runs;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    // The offset comes from pointer distance, since each token views its line.
    const auto start = static_cast<std::size_t>(tokens[t].data() - line.data());
    if (!runs.empty() && runs.back().Changed == changed[t])
      runs.back().Length += tokens[t].size();
    else
      runs.push_back({start, tokens[t].size(), changed[t]});
  }
  return runs;
}

}  // namespace

TWordDiff CompareWords(std::string_view left, std::string_view right) {
  const auto leftTokens = Tokens(left);
  const auto rightTokens = Tokens(right);
  TCustomTextComparer comparer;
  comparer.MatchLimit = 0;
  comparer.Compare(leftTokens, rightTokens);
  std::vector<bool> leftChanged(leftTokens.size()), rightChanged(rightTokens.size());
  for (const TDiffBlock& b : comparer.Blocks()) {
    // A token in any block, whether deleted, added or replaced, is marked changed on its side.
    for (auto i = b.Start1; i < b.End1; ++i) leftChanged[static_cast<std::size_t>(i)] = true;
    for (auto j = b.Start2; j < b.End2; ++j) rightChanged[static_cast<std::size_t>(j)] = true;
  }
  return {Runs(left, leftTokens, leftChanged), Runs(right, rightTokens, rightChanged)};
}

}  // namespace pelto
