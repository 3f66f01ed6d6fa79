#include "workspace/Rows.h"

#include <algorithm>

#include "engine/uListBoxData.h"
#include "platform/Errors.h"
#include "store/Names.h"
#include "store/uMyFileObjects.h"

namespace pelto {

namespace {

int StatusPicture(const TListItemData& row) {
  switch (row.Status) {
    case lsNew:
      return 0;
    case lsAdded:
      return 3;
    case lsMissing:
      return 2;
    case lsDeleted:
      return 5;
    case lsModified:
      return 1;
    case lsModifiedAfterStaging:
      return 4;
    case lsRenamedNew:
      return row.RenamedModifiedLink ? 8 : 6;
    case lsRenamedOld:
      return 7;
    case lsRenamedModified:
      return 8;
    default:
      return 0;
  }
}

// The bold part: the name of the row's working file when it has one, else
// what follows the last '\' or ':'.
std::size_t NamePartLength(const TListItemData& row) {
  if (row.Owner) return std::min(row.Owner->Name.size(), row.FileName.size());
  const std::size_t cut = row.FileName.find_last_of("\\:");
  return cut == std::string::npos ? row.FileName.size() : row.FileName.size() - cut - 1;
}

// The row whose change a row shows: a rename's old name shows its pair; a
// missing or deleted file shows nothing.
const TListItemData* ShownRow(const TListItemData& row) {
  switch (row.Status) {
    case lsNew:
    case lsAdded:
    case lsModified:
    case lsModifiedAfterStaging:
    case lsRenamedNew:
    case lsRenamedOld:
    case lsRenamedModified:
      break;
    default:
      if (!row.IsRenamePair) return nullptr;
  }
  if (row.Status == lsRenamedOld) return row.RenameLink;
  return &row;
}

}  // namespace

std::string ShownName(std::string_view stored) {
  return SlashedName(stored);
}

const std::string& StoredName(const TListItemData& row) {
  return row.FileName;
}

const std::string& CommittedName(const TListItemData& row) {
  if (row.Status == lsRenamedNew && row.RenameLink) return row.RenameLink->FileName;
  return row.FileName;
}

TRowLook LookOf(const TListItemData& row) {
  TRowLook look;
  look.Name = ShownName(row.FileName);
  look.NamePart = NamePartLength(row);
  look.Annotation = ShownName(RenameAnnotation(row));
  look.Picture = StatusPicture(row);
  look.Status = StatusDescription(row.Status);
  return look;
}

struct TShownChange::THeld {
  TContent BeforeContent, AfterContent;
  TInlineView View;
  std::string Notice;
  bool OffersRescan = false;
};

TShownChange::TShownChange() : held_(std::make_shared<TShownChange::THeld>()) {}
TShownChange::~TShownChange() = default;
TShownChange::TShownChange(const TShownChange&) = default;
TShownChange& TShownChange::operator=(const TShownChange&) = default;

const TInlineView& TShownChange::View() const {
  return held_->View;
}
std::string_view TShownChange::Before() const {
  return held_->BeforeContent.Bytes();
}
std::string_view TShownChange::After() const {
  return held_->AfterContent.Bytes();
}
const std::string& TShownChange::Notice() const {
  return held_->Notice;
}
bool TShownChange::OffersRescan() const {
  return held_->OffersRescan;
}

TShownChange ShowChange(const TListItemData& row) {
  auto held = std::make_shared<TShownChange::THeld>();
  TShownChange shown;
  const TListItemData* r = ShownRow(row);
  if (!r) return shown;
  try {
    if (!r->IsText) {
      held->Notice = "Binary file: no lines to show.";
    } else if (r->Before.Content().AtLeast(kMaxShownTextBytes + 1) ||
               r->After.Content().AtLeast(kMaxShownTextBytes + 1)) {
      held->Notice = "Text file over 50 MB: no lines to show.";
    } else {
      // The rows point into the two sides' bytes: they are held here.
      held->BeforeContent = r->Before.Content();
      held->AfterContent = r->After.Content();
      held->View = BuildInlineView(r->Before.Lines(), r->After.Lines(), r->Blocks());
    }
  } catch (const EPeltoError& e) {
    // The working file the scan read changed or went away since: what it
    // holds now is not what the row says.
    const TErrorKind kind = ErrorKind(e);
    if (kind != TErrorKind::Stale && kind != TErrorKind::Failed) throw;
    held = std::make_shared<TShownChange::THeld>();
    held->Notice = ShownName(r->FileName) + " changed since the last scan: Rescan";
    held->OffersRescan = true;
  }
  shown.held_ = std::move(held);
  return shown;
}

}  // namespace pelto
