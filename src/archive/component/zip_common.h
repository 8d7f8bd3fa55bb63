#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "archive/arc_types.h"
#include "archive/component_types.h"
#include "archive/decoders/decode_host.h"
#include "archive/entry_info.h"
#include "archive/error_codes.h"
#include "archive/records/zip_records.h"
#include "archive/selection/mask_list.h"
#include "archive/streams/archive_source.h"
#include "archive/streams/stream32.h"
#include "platform/component.h"

namespace velmaret {

class TArcDetection;

// The first layer of the archive component: archive name and type, entry lists, target folder
// and options, events, error reporting, cancel flag, progress step, elapsed-time clock and the
// per-run counters; it also carries out the block reads and writes of the decoders.
//
// The reader has neither entry decryption nor volume handling. Enciphered entries are never
// deciphered: the password step (TestEncryptionHeader) fails, so they are skipped and fail their
// check; masked records and names are used as read; the decipher argument of ReadBlock and
// WriteBlock has nothing to do. No further volume is opened: of a split archive only the volume
// assigned is read, and a spanned archive is not read. The interface still names what those two
// would use, and it is kept for them: Passwords, PasswordAttempts, OnGetPassword, OnNextVolume,
// OnGetZipFirstDisk, OnGetZipLastDisk and OnGetZipNextDisk (the streams, the decompression stream
// and the extraction name their own such members where they declare them).
class TZipCommon : public TComponent, public TDecodeHost {
 public:
  explicit TZipCommon(TComponent* owner);
  ~TZipCommon() override;

  // --- published properties
  virtual std::string ArchiveFile() const { return archiveFile_; }
  // Stores the name and detects the archive type. Not virtual, as SetArcType: detection, which
  // both run, lies a layer above the component frame (they are implemented there).
  void SetArchiveFile(const std::string& value);
  TArcType ArcType() const { return arcType_; }
  // Runs detection again on the stored name; the value given is not used.
  void SetArcType(TArcType value);
  // The next run reads the archive file as the last run (or detection) left it, for a caller
  // that runs again at once: what was read then serves without a look at the file by name, and
  // the file is opened (and must still be the same file) only for bytes not read then.
  void TakeArchiveAsCurrent() { archiveSource_.TakeAsCurrent(); }

  TMaskList& FileSpec() { return fileSpec_; }
  void SetFileSpec(const TStrings& value) { fileSpec_ = value; }
  TMaskList& ExcludeSpec() { return excludeSpec_; }
  void SetExcludeSpec(const TStrings& value) { excludeSpec_ = value; }
  TStrings& Passwords() { return passwords_; }
  void SetPasswords(const TStrings& value) { passwords_ = value; }

  const std::string& ExtractDir() const { return extractDir_; }
  void SetExtractDir(const std::string& value);
  bool UseStoredDirs() const { return useStoredDirs_; }
  void SetUseStoredDirs(bool value) { useStoredDirs_ = value; }
  TOverwriteMode OverwriteMode() const { return overwriteMode_; }
  void SetOverwriteMode(TOverwriteMode value) { overwriteMode_ = value; }
  bool ConfirmOverwrites() const { return confirmOverwrites_; }
  void SetConfirmOverwrites(bool value) { confirmOverwrites_ = value; }
  TDateAttribute DateAttribute() const { return dateAttribute_; }
  void SetDateAttribute(TDateAttribute value) { dateAttribute_ = value; }
  bool TranslateOemChar() const { return translateOemChar_; }
  void SetTranslateOemChar(bool value) { translateOemChar_ = value; }
  int32_t PasswordAttempts() const { return passwordAttempts_; }
  void SetPasswordAttempts(int32_t value) { passwordAttempts_ = value; }
  int32_t ZipCmntBufSize() const { return zipCmntBufSize_; }
  void SetZipCmntBufSize(int32_t value);

  bool Cancel() const override { return cancel_; }
  // Sets the cancel flag; setting it to true reports "User canceled".
  virtual void SetCancel(bool value);

  // --- events (unassigned after construction)
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TOnElapsedTime OnElapsedTime;
  TOnError OnError;
  TOnProgress OnProgress;
  TOnBegin OnBegin;
  TOnEnd OnEnd;
  TOnFileExists OnFileExists;
  TOnRenameFile OnRenameFile;
  TOnCorruptZipHeader OnCorruptZipHeader;
  TOnGetPassword OnGetPassword;
  TOnNextVolume OnNextVolume;
  TOnDiskEvent OnGetZipFirstDisk;
  TOnDiskEvent OnGetZipLastDisk;
  TOnGetZipNextDisk OnGetZipNextDisk;

  // --- detection results and run state, readable for callers and tests
  int64_t StartOffset() const { return dir_.StartOffset; }
  THeaderTypeState FoundHeaders() const { return dir_.FoundHeaders; }
  uint32_t OffsetCorrection() const { return dir_.OffsetCorrection; }
  const TZipDirectoryState& Directory() const { return dir_; }
  int64_t ArchiveSize() const { return archiveSize_; }
  int32_t VolumeCounter() const { return volumeCounter_; }
  char VolumeLetter() const { return volumeLetter_; }
  const std::array<uint8_t, 512>& TarHeader() const { return tarHeader_; }
  const std::string& CurrentFile() const { return currentFile_; }
  // The entry being extracted: flags, method and full sizes.
  const TEntryInfo& EntryInfo() const { return entry_; }
  int32_t ExtractedCount() const { return extractedCount_; }

  // Detection on an open stream positioned anywhere; a missing stream gives atNA.
  TArcType DetectArcType(TStream32* stream);
  // The end-of-archive search; fills FoundHeaders, OffsetCorrection and the record copies.
  int64_t LocateDirectory(TStream32& stream);

  // --- error reporting
  // Reports through OnError (code 25443 while Cancel is set).
  virtual void ReportError(const std::string& fileName, const std::string& extendedMsg,
                           const std::string& volumeId, int32_t code);
  // Reports, then raises E_RAISE with the code's message unless Cancel is set.
  virtual void RaiseError(const std::string& fileName, const std::string& extendedMsg,
                          const std::string& volumeId, int32_t code);

  // --- decode host
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool decipher, int crcKind,
                    int64_t count) override;
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool decipher, int crcKind,
                     int64_t count, bool updateCrc) override;
  void ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) override;
  void ProcessMessages() override;
  void RaiseDecodeError(int32_t code) override;
  TDecodeCounters& Counters() override { return counters_; }
  uint8_t LastByFile() const { return lastByFile_; }
  uint8_t LastByArchive() const { return lastByArchive_; }

 protected:
  friend class TArcDetection;

  // The progress step: pending window messages, then OnProgress; exceptions absorbed.
  void ProgressStep(uint8_t byFile, uint8_t byArchive);
  // Builds currentFile_ from ExtractDir and the stored name.
  virtual void BuildOutputPath(const std::string& name);
  // Runs after a recognised detection through ArchiveFile.
  void PrepareVolumeNaming();

  // Properties
  std::string archiveFile_;
  TArcType arcType_ = TArcType::atNA;
  TMaskList fileSpec_;
  TMaskList excludeSpec_;
  TStrings passwords_;
  std::string extractDir_;
  bool useStoredDirs_ = true;
  TOverwriteMode overwriteMode_ = TOverwriteMode::omOverwrite;
  bool confirmOverwrites_ = false;
  TDateAttribute dateAttribute_ = TDateAttribute::daFileDate;
  bool translateOemChar_ = true;
  int32_t passwordAttempts_ = 3;
  int32_t zipCmntBufSize_ = 0;

  // Detection state
  TArchiveSource archiveSource_;  // what detection (or the last run) read of the archive file
  int64_t archiveSize_ = 0;
  std::array<uint8_t, 512> tarHeader_{};
  int32_t volumeCounter_ = 0;
  char volumeLetter_ = 0;
  TZipDirectoryState dir_;

  // Run state
  bool cancel_ = false;
  int32_t extractedCount_ = 0;
  std::string currentFile_;
  std::string currentVolumeName_;
  bool skipEncrypted_ = false;
  bool entryEnciphered_ = false;
  uint8_t lastByFile_ = 0;
  uint8_t lastByArchive_ = 0;
  TDecodeCounters counters_;
  uint64_t entryWritten_ = 0;  // bytes WriteBlock wrote for the entry being decoded
  TEntryInfo entry_;
  TElapsedClock clock_;
};

}  // namespace velmaret
