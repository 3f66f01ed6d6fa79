// History.txt from any bytes: only lines naming a version of 1 or more are
// taken, each with the version its name stands for, and the list written
// back reads to the same list.

#include "FuzzSupport.h"
#include "engine/uMyHistory.h"
#include "platform/Errors.h"

namespace pelto::fuzz {

void FuzzHistory(std::string_view data) {
  TMyHistoryData history;
  try {
    history.LoadFromText(data);
  } catch (const EPeltoError&) {
    // "Invalid revision number": a line such as "0.dat" or "-3.dat".
    return;
  }
  for (const TMyHistoryItem& item : history) {
    FUZZ_CHECK(item.Revision >= 1, Printable(item.Name));
    FUZZ_CHECK(HistoryLineVersion(item.Name) == item.Revision, Printable(item.Name));
    FUZZ_CHECK(item.Name.find_first_of("\r\n") == std::string::npos, Printable(item.Name));
  }
  TMyHistoryData back;
  back.LoadFromText(history.SaveToText());
  FUZZ_CHECK(back.Count() == history.Count(), "history lines lost in writing");
  for (int i = 0; i < history.Count(); ++i)
    FUZZ_CHECK(back[i].Name == history[i].Name && back[i].Revision == history[i].Revision,
               Printable(history[i].Name));
}

}  // namespace pelto::fuzz
