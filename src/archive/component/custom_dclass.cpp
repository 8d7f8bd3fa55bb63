#include "archive/component/custom_dclass.h"

#include <memory>

#include "platform/file_system.h"

namespace velmaret {

TCustomDClass::TCustomDClass(TComponent* owner) : TZipCommon(owner) {}

void TCustomDClass::ProcessArchive(TStream32*) {}

bool TCustomDClass::CrcMatches(uint32_t expected, uint32_t computed) const {
  return expected == computed || expected == (computed ^ 0xFFFFFFFFu);
}

bool TCustomDClass::TestEncryptionHeader(TStream32&) { return false; }

namespace {

// Kinds this reader recognises but does not read: no stream is opened for them.
bool IsUnreadKind(TArcType t) {
  return t == TArcType::atAce || t == TArcType::atAceExe || t == TArcType::atCab ||
         t == TArcType::atCabExe || t == TArcType::atRar || t == TArcType::atRarExe;
}

}  // namespace

bool TCustomDClass::OpenArchive(std::unique_ptr<TFileStream32>& stream) {
  if (archiveFile_.empty()) {
    ReportError("", "", archiveFile_, kFileNotFound);
    return false;
  }
  // Spanned and multi-volume kinds: the volume service has nothing to prepare for the volume
  // that was assigned, which is read like any other archive file.
  if (IsUnreadKind(arcType_)) return true;
  // An archive file that detection has just read, still unchanged, is not opened again unless
  // the run needs bytes that detection did not read.
  auto file = archiveSource_.OpenWhenNeeded(archiveFile_, fmOpenRead | fmShareDenyWrite);
  if (!file->Opened()) {
    ReportError("", "", archiveFile_, kErrorOpeningFile);
    return false;
  }
  archiveSize_ = file->Size();
  stream = std::move(file);
  return true;
}

int32_t TCustomDClass::Extract() {
  std::unique_ptr<TFileStream32> stream;
  if (!OpenArchive(stream)) return 0;
  Run(stream.get());
  if (stream) archiveSource_.Keep(*stream);
  return extractedCount_;
}

void TCustomDClass::Run(TStream32* stream) {
  std::string remembered;
  try {
    SetCancel(false);
    extractedCount_ = 0;
    entryEnciphered_ = false;
    dir_.MaxDateTime = 0;
    counters_.TotalUncompressed = 0;
    counters_.RunRemaining = 0;
    lastByArchive_ = 0;
    volumeCounter_ = -1;
    skipEncrypted_ = false;
    if (cpuType_ == TCpuType::cpt80486) cpuType_ = TCpuType::cptAuto;
    currentVolumeName_ = archiveFile_;
    remembered = archiveFile_;

    if (OnActivate) OnActivate(this);
    try {
      if (OnElapsedTime) clock_.Start();
      currentFile_.clear();
      try {
        ProcessArchive(stream);
      } catch (...) {
      }
      if (OnElapsedTime) {
        clock_.Stop();
        OnElapsedTime(this, clock_.Elapsed());
      }
    } catch (...) {
    }
    if (OnDeactivate) OnDeactivate(this);
  } catch (...) {
  }
  archiveFile_ = remembered;
}

}  // namespace velmaret
