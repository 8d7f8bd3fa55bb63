#include "archive/unzip/un_zip.h"

#include <new>

namespace velmaret {

TUnZip::TUnZip(TComponent* owner)
    : TUnBase(owner), notifyExclude_([this](const std::string& name) {
        if (OnExcludeFile) OnExcludeFile(this, name);
      }) {}

TUnZip::~TUnZip() = default;

void TUnZip::ProcessArchive(TStream32* stream) {
  readByScan_ = false;
  entriesNotFound_ = 0;
  outOfMemory_ = false;
  holdsNoEntries_ = false;
  if (!stream) return;
  // A spanned archive is not read.
  if (arcType_ == TArcType::atZipDS) return;
  TUnBaseHeaderObj list;
  headerList_ = &list;
  try {
    if (dir_.FoundHeaders == THeaderTypeState{THeaderType::htLocal}) {
      readByScan_ = true;
      if (ScanLocalHeaders(*stream) > 0) ExtractListed(*stream, false);
    } else {
      if (ReadDirectory(*stream) > 0) ExtractListed(*stream, true);
    }
  } catch (const std::bad_alloc&) {
    // Nothing after it can be told right: the run ends, and the property says why.
    outOfMemory_ = true;
  } catch (...) {
    // Ends the archive's processing without a report; the run keeps its count.
  }
  outputFile_.reset();
  output_ = nullptr;
  headerList_ = nullptr;
  inflater_.reset();
  folders_.Close();
}

}  // namespace velmaret
