#pragma once
// The history list: which committed versions exist and where their
// containers are (History.txt, one container file name per line).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../store/OwningList.h"

namespace pelto {

struct TMyHistoryItem {
  std::string Name;           // the container's file name, such as "3.dat"
  std::int32_t Revision = 0;  // the version it holds
};

class TMyHistoryData : public OwningList<TMyHistoryItem> {
 public:
  // Raises "Invalid revision number %d" when `revision` is below 1.
  TMyHistoryItem& Add(std::string name, std::int32_t revision);

  // A line that names no version, which the reader skips.
  struct TSkippedLine {
    int Number = 0;  // from 1
    std::string Text;
  };
  // Appends the entries of History.txt text; the list is not emptied.
  // Lines that name no version are skipped (blank ones silently, the others
  // into `skipped` when given).
  void LoadFromText(std::string_view text, std::vector<TSkippedLine>* skipped = nullptr);
  void LoadFromFile(const std::string& path, std::vector<TSkippedLine>* skipped = nullptr);
  std::string SaveToText() const;
  void SaveToFile(const std::string& path) const;

  std::vector<std::string> Names() const;
};

// The version a History.txt line stands for: the line without its
// extension as a 32-bit decimal, or -1 when that does not parse.
std::int32_t HistoryLineVersion(std::string_view line);

}  // namespace pelto
