// The extraction pass over the listed entries and the steps of one entry: ExtractListed,
// ExtractEntry, BeginEntry (events and overwrite rules), EndEntry (the end check) and SkipEntry.
#include <cerrno>
#include <new>

#include "archive/records/record_reads.h"
#include "archive/unzip/un_zip.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// A value the end check never accepts for the expected CRC.
uint32_t FailingCrc(uint32_t expected) { return expected ^ 1u; }

}  // namespace

void TUnZip::ExtractListed(TStream32& stream, bool directoryForm) {
  directoryForm_ = directoryForm;
  counters_.RunRemaining = counters_.TotalUncompressed;
  entry_.ArchiveTotal = static_cast<uint64_t>(counters_.TotalUncompressed);
  // No further volume can be opened: of a multi-volume archive only the entries of the volume
  // that was assigned, the last one, can be read.
  const uint32_t lastVolume = static_cast<uint32_t>(dir_.EndRecord.ThisDisk()) + 1;
  TLocalHeader& local = dir_.LocalHeader;
  for (int i = 0; i < headerList_->Count(); ++i) {
    if (cancel_) break;
    headerList_->RecordInto(i, record_);
    if (arcType_ == TArcType::atZipMV && record_.DiskNumber + 1 != lastVolume) break;

    if (!ReadLocalHeader(stream, static_cast<int64_t>(record_.LocalHeaderOffset), local)) {
      // The header was checked when the entry was listed; it is gone only in a file that
      // changed since, or in a volume whose offsets were not checked. The entry is named as
      // selection saw it, read again where it was read then.
      dir_.StoredName.clear();
      headerBytes_.resize(record_.NameLength);
      const int64_t got = ReadAt(stream, record_.NamePosition, headerBytes_.data(),
                                 static_cast<int64_t>(headerBytes_.size()));
      if (got > 0)
        TakeEntryName(headerBytes_.data(), static_cast<size_t>(got), record_.NameFlags,
                      dir_.StoredName);
      ReportError(dir_.StoredName, "", currentVolumeName_, kBadLocalHeaderOffset);
      continue;
    }
    const size_t nameBytes = ReadNameAndExtraField(stream, local.NameLength(), local.ExtraLength(),
                                                   TExtraFieldMode::Local);

    const TCentralHeader* central = directoryForm ? headerList_->CentralHeader(i) : nullptr;
    if (central) {
      dir_.CentralHeader = *central;
      entry_.Flags = central->Flags();
      entry_.Method = central->Method();
    } else {
      entry_.Flags = local.Flags();
      entry_.Method = local.Method();
    }
    if (record_.SizesKnown) {
      entry_.CompressedSize = record_.CompressedSize;
      entry_.UncompressedSize = record_.UncompressedSize;
    } else {
      entry_.CompressedSize = Join(dir_.Extra.CompressedHigh, local.CompressedSize());
      entry_.UncompressedSize = Join(dir_.Extra.UncompressedHigh, local.UncompressedSize());
    }
    // An entry whose data the end of the archive cuts short, or whose size nothing tells (its
    // local header defers it, and the scan found no data descriptor).
    const int64_t dataStart = stream.Position();
    entryCutShort_ =
        (!record_.SizesKnown && (local.Flags() & kDataDescriptorFlag)) ||
        (dataStart >= 0 && entry_.CompressedSize > static_cast<uint64_t>(INT64_MAX)) ||
        (dataStart >= 0 && static_cast<int64_t>(entry_.CompressedSize) > stream.Size() - dataStart);
    // The stored name tells a folder by its last character; anything else names a file.
    const char last = nameBytes > 0 ? static_cast<char>(headerBytes_[nameBytes - 1]) : '\0';
    nameIsFolder_ = last == '/' || last == '\\';
    TakeEntryName(headerBytes_.data(), nameBytes, local.Flags(), dir_.StoredName);
    BuildOutputPath(dir_.StoredName);
    ExtractEntry(stream, i, record_.ExternalAttr);
  }
}

bool TUnZip::ExtractEntry(TStream32& stream, int /*index*/, uint32_t attributes) {
  // Steps that may leave the pass: the start of the entry and the password step.
  if (!BeginEntry((attributes & faDirectory) != 0)) {
    SkipEntry();
    return false;
  }
  const bool enciphered = (attributes & faDirectory) == 0 && (entry_.Flags & kEncipheredFlag);
  entryEnciphered_ = enciphered;
  if (enciphered) NoteEncipheredEntry(stream);
  const bool storedAsFolder = (attributes & faDirectory) != 0;  // BeginEntry counted no file
  try {
    const char* noFile = WritesNoFile(storedAsFolder);
    attributes = OutputAttributes(attributes);
    if (noFile)
      RefuseFilelessEntry(noFile, storedAsFolder);
    else if (entryCutShort_ && !record_.SizesKnown)
      SkipUnsizedEntry();
    else if (attributes & faDirectory)
      MakeFolderEntry();
    else
      ExtractFileEntry(stream, attributes, enciphered);
  } catch (const std::bad_alloc&) {
    // Memory ran out: the entry is not counted and the run ends here (ProcessArchive tells).
    if (!storedAsFolder && extractedCount_ > 0) --extractedCount_;
    throw;
  } catch (...) {
    // Absorbed after the end step; the pass goes on with the next entry.
  }
  bool passed = false;
  try {
    passed = EndEntry(dir_.LocalHeader.Crc32());
  } catch (...) {
  }
  return passed;
}

void TUnZip::NoteEncipheredEntry(TStream32& stream) {
  if (entry_.Flags & kStrongEncryptionFlag) {
    dir_.EncryptionKind = 5;
    skipEncrypted_ = true;
  } else if (dir_.EncryptionKind == 0) {
    dir_.EncryptionKind = 4;
  }
  if (!skipEncrypted_ && !TestEncryptionHeader(stream)) skipEncrypted_ = true;
}

const char* TUnZip::WritesNoFile(bool storedAsFolder) const {
  if (nameIsFolder_) return nullptr;
  if (currentFile_.empty() || currentFile_.back() == '/') return "the name leaves no file name";
  // A file stored with the folder attribute (a JAR's files are plain files whatever it says)
  // would have its data dropped.
  const bool isJar = arcType_ == TArcType::atJar || arcType_ == TArcType::atJarExe;
  if (storedAsFolder && !isJar && entry_.UncompressedSize > 0)
    return "a file stored with the folder attribute";
  return nullptr;
}

void TUnZip::RefuseFilelessEntry(const char* why, bool storedAsFolder) {
  // A file entry that would leave no file behind is not passed off as extracted.
  ReportError(currentFile_, why, currentVolumeName_, kErrorOpeningFile);
  SkipEntry();
  if (!storedAsFolder) --extractedCount_;
  counters_.RunningCrc32 = FailingCrc(dir_.LocalHeader.Crc32());
}

void TUnZip::SkipUnsizedEntry() {
  // Nothing tells how long the entry is: its data descriptor was not found before the end of the
  // archive.
  SkipEntry();
  --extractedCount_;
  counters_.RunningCrc32 = FailingCrc(dir_.LocalHeader.Crc32());
}

uint32_t TUnZip::OutputAttributes(uint32_t attributes) const {
  // A name without a file part is a folder entry whatever its stored attributes; the files of a
  // JAR are plain files.
  if (currentFile_.empty() || currentFile_.back() == '/') return faDirectory;
  if (arcType_ == TArcType::atJar || arcType_ == TArcType::atJarExe) return faArchive;
  return attributes;
}

void TUnZip::MakeFolderEntry() {
  // An output of the caller's own has no folders to make. A folder is refused as a file is when
  // its name is too long for the platform or its path passes through a link.
  const uint32_t expected = dir_.LocalHeader.Crc32();
  const bool make = createStoredDirs_ && !entryOutput_;
  const bool made = !make || MakeStoredFolder(currentFile_);
  // A folder that cannot be made only fails its check; one refused is reported too.
  if (!made && (outputError_ == ENAMETOOLONG || outputError_ == ELOOP))
    ReportError(currentFile_, OutputErrorText(), currentVolumeName_, kErrorOpeningFile);
  counters_.RunningCrc32 = made ? expected : FailingCrc(expected);
}

void TUnZip::ExtractFileEntry(TStream32& stream, uint32_t attributes, bool enciphered) {
  TLocalHeader& local = dir_.LocalHeader;
  if (!OpenOutputFile(currentFile_, stream)) {
    ReportError(currentFile_, OutputErrorText(), currentVolumeName_, kErrorOpeningFile);
    SkipEntry();
    --extractedCount_;
    counters_.RunningCrc32 = FailingCrc(local.Crc32());
    return;
  }
  const bool skipped = enciphered && skipEncrypted_;
  try {
    if (skipped) {
      --extractedCount_;
      SkipEntry();
      counters_.RunningCrc32 = 1;
    } else {
      DecodeFileEntry(stream, enciphered);
    }
  } catch (...) {
    CloseOutputFile(currentFile_, attributes, local.DosDateTime());
    throw;
  }
  if (skipped)
    currentFile_ = dir_.StoredName;
  else
    CloseOutputFile(currentFile_, attributes, local.DosDateTime());
}

void TUnZip::DecodeFileEntry(TStream32& stream, bool enciphered) {
  TLocalHeader& local = dir_.LocalHeader;
  uint32_t& crc = counters_.RunningCrc32;
  // A local header that defers its CRC to a data descriptor takes the directory's (or the one
  // the scan found in the descriptor).
  if (local.Crc32() == 0 && record_.SizesKnown &&
      (!directoryForm_ || dir_.CentralHeader.CompressedSize() != 0))
    local.SetCrc32(record_.Crc32);
  const bool decoded = DecodeEntry(stream);
  if (enciphered && dir_.EncryptionKind >= 1 && dir_.EncryptionKind <= 3)
    crc = 1;  // no authentication check passes
  else
    crc ^= 0xFFFFFFFFu;
  // An entry that decodes to another size than it declares, or whose data ends in an error,
  // fails its check as a CRC mismatch would; the bytes decoded stay.
  if (decoded && (entryWritten_ != entry_.UncompressedSize || counters_.Damaged))
    crc = FailingCrc(local.Crc32());
  // What the end of the archive cut short fails and does not count; its bytes stay.
  if (entryCutShort_) {
    crc = FailingCrc(local.Crc32());
    if (extractedCount_ > 0) --extractedCount_;
  }
}

// --- the start of an entry: the caller's events and the overwrite rules

bool TUnZip::BeginEntry(bool isDirectory) {
  if (isDirectory) return true;
  TClockPause pause(clock_);
  bool extract = true;
  if (OnBegin) {
    if (OnRenameFile) RenameOutput();
    OnBegin(this, currentFile_, extractedCount_ + 1, extract);
  }
  if (cancel_ || !extract) return false;

  if (!confirmOverwrites_) {
    if (overwriteMode_ != TOverwriteMode::omOverwrite) return false;
    ++extractedCount_;
    return true;
  }

  overwriteMode_ = TOverwriteMode::omOverwrite;
  if (FileExists(currentFile_) && !ConfirmOverwrite()) return false;
  if (cancel_ || overwriteMode_ != TOverwriteMode::omOverwrite || currentFile_.empty())
    return false;
  ++extractedCount_;
  return true;
}

void TUnZip::RenameOutput() {
  std::string newName = currentFile_;
  OnRenameFile(this, currentFile_, newName);
  if (newName.empty()) return;
  ForceFolders(ExtractFilePath(newName));
  currentFile_ = newName;
}

bool TUnZip::ConfirmOverwrite() {
  if (!OnFileExists) {
    ReportError(currentFile_, "OnFileExists", currentVolumeName_, kEventNotAssigned);
    overwriteMode_ = TOverwriteMode::omSkip;
    return true;
  }
  AskFileExists();
  if (cancel_ || overwriteMode_ == TOverwriteMode::omSkip) return true;
  return MakeWritable();
}

void TUnZip::AskFileExists() {
  for (;;) {
    std::string newName;
    OnFileExists(this, currentFile_, newName, overwriteMode_);
    if (newName.empty()) newName = currentFile_;
    ForceFolders(ExtractFilePath(newName));
    if (overwriteMode_ == TOverwriteMode::omOverwrite) {
      if (SameTextAscii(newName, currentFile_)) break;
      currentFile_ = newName;
    }
    if (cancel_ || overwriteMode_ == TOverwriteMode::omSkip || !FileExists(currentFile_)) break;
  }
}

bool TUnZip::MakeWritable() {
  const int32_t attr = FileGetAttr(currentFile_);
  if (attr == -1 || !(attr & faReadOnly)) return true;
  if (attr & (faSysFile | faDirectory)) {
    ReportError(currentFile_, "", currentVolumeName_, kErrorWritingFile);
    return false;
  }
  ClearReadOnly(currentFile_);
  return true;
}

// --- the end check of an entry, and skipping an entry that is not decoded

bool TUnZip::EndEntry(uint32_t expectedCrc) {
  bool passed = !cancel_ && CrcMatches(expectedCrc, counters_.RunningCrc32);
  if (OnEnd)
    OnEnd(this, currentFile_, passed);
  else if (!passed)
    ReportError(currentFile_, "", currentVolumeName_, kCrcCheckFailed);
  return passed;
}

void TUnZip::SkipEntry() {
  auto size = static_cast<int64_t>(entry_.UncompressedSize);
  if (__builtin_sub_overflow(counters_.RunRemaining, size, &counters_.RunRemaining))
    counters_.RunRemaining = INT64_MIN;
  ReportProgress(counters_.TotalUncompressed, size, size);
}

}  // namespace velmaret
