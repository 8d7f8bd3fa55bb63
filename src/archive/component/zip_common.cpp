/*
 * Links the decoders to the caller's event handlers through the run state kept in the component.
 * Block reads and writes maintain the running CRC and the written-byte count, progress becomes
 * percentages, and failures reach OnError with the clock paused. ReportError returns to its
 * caller, whereas RaiseError also throws unless the run is cancelled.
 */
#include "archive/component/zip_common.h"

#include "archive/decoders/crc32.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace velmaret {

TZipCommon::TZipCommon(TComponent* owner) : TComponent(owner) {}

TZipCommon::~TZipCommon() = default;

void TZipCommon::SetExtractDir(const std::string& value) {
  // An empty value is resolved at once from the current archive name, so that name has to be
  // stored first. If the result is still empty, BuildOutputPath falls back to the current folder.
  extractDir_ = value.empty() ? ExtractFilePath(archiveFile_) : IncludeTrailingPathDelimiter(value);
}

void TZipCommon::SetZipCmntBufSize(int32_t value) {
  // Clamps to 2000..32767, so 100 becomes 2000 and 40000 becomes 32767. The field holds 0 until
  // this is called.
  zipCmntBufSize_ = value > 32767 ? 32767 : value < 2000 ? 2000 : value;
}

void TZipCommon::SetCancel(bool value) {
  // Set before reporting, because ReportError reads the flag to choose its code. Clearing it
  // reports nothing.
  cancel_ = value;
  if (value) ReportError(currentFile_, "", currentVolumeName_, kUserCanceled);
}

void TZipCommon::ReportError(const std::string& fileName, const std::string& extendedMsg,
                             const std::string& volumeId, int32_t code) {
  TClockPause pause(clock_);
  // Once cancelled, whatever fails afterwards is reported as the cancellation.
  if (cancel_) code = kUserCanceled;
  if (OnError) OnError(this, fileName, extendedMsg, volumeId, code);
}

void TZipCommon::RaiseError(const std::string& fileName, const std::string& extendedMsg,
                            const std::string& volumeId, int32_t code) {
  TClockPause pause(clock_);
  if (cancel_) code = kUserCanceled;
  if (OnError) OnError(this, fileName, extendedMsg, volumeId, code);
  // The handler may have set Cancel: then nothing is raised.
  if (!cancel_) throw E_RAISE(code, ErrorMessage(code));
}

void TZipCommon::RaiseDecodeError(int32_t code) { RaiseError(currentFile_, "", "0", code); }

void TZipCommon::ProcessMessages() { velmaret::ProcessMessages(); }

void TZipCommon::ProgressStep(uint8_t byFile, uint8_t byArchive) {
  try {
    ProcessMessages();
    if (OnProgress) OnProgress(this, byFile, byArchive);
  } catch (...) {
  }
}

void TZipCommon::ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) {
  lastByFile_ = Percent(entryDone, entrySize);
  // RunRemaining counts down: a total of 200 with 50 remaining gives 75 percent.
  lastByArchive_ = Percent(runTotal - counters_.RunRemaining, runTotal);
  ProgressStep(lastByFile_, lastByArchive_);
}

namespace {

uint32_t UpdateCrc32(uint32_t reg, const uint8_t* buffer, int64_t count) {
  return count > 0 ? UpdateCrc32Register(reg, buffer, static_cast<size_t>(count)) : reg;
}

}  // namespace

int64_t TZipCommon::ReadBlock(TStream32& stream, uint8_t* buffer, bool /*decipher*/, int crcKind,
                              int64_t count) {
  if (count <= 0) return 0;
  int64_t n = 0;
  try {
    n = stream.Read(buffer, count);
  } catch (const EReadError&) {
    // A read error looks like the end of the data to the decoder; other exceptions pass through.
    n = 0;
  }
  if (crcKind == kCrc32 && n > 0)
    counters_.RunningCrc32 = UpdateCrc32(counters_.RunningCrc32, buffer, n);
  return n;
}

int64_t TZipCommon::WriteBlock(TStream32*& out, const uint8_t* buffer, bool /*decipher*/,
                               int crcKind, int64_t count, bool updateCrc) {
  // A null stream with a positive count ends up as a failed write, while a count of zero or less
  // passes as complete.
  int64_t written = out && count > 0 ? out->Write(buffer, count) : 0;
  if (written > 0) entryWritten_ += static_cast<uint64_t>(written);
  if (written < count) {
    // A full disk voids the whole run's count and raises. Other failures are only reported and
    // take one file off the count, which stays at zero or above.
    if (out && IsNoRoomError(out->LastWriteError())) {
      extractedCount_ = 0;
      RaiseError(archiveFile_, currentFile_, "0", kDiskFull);
    } else {
      ReportError(currentFile_, "", archiveFile_, kErrorWritingFile);
      if (extractedCount_ > 0) --extractedCount_;
    }
    return written;
  }
  // Reached only after a complete write, so a partial block adds to entryWritten_ but leaves the
  // CRC unchanged.
  if (updateCrc && crcKind == kCrc32)
    counters_.RunningCrc32 = UpdateCrc32(counters_.RunningCrc32, buffer, count);
  return written;
}

}  // namespace velmaret
