#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/component/custom_dclass.h"
#include "archive/decoders/inflater.h"
#include "archive/records/header_list.h"
#include "archive/selection/entry_selection.h"
#include "archive/streams/output_file.h"
#include "platform/folder_handles.h"

namespace velmaret {

class TDirectoryWindow;
class TUnshrinkDecoder;

// Publishes ExcludeSpec and OnExcludeFile; no behaviour of its own.
class TUnBase : public TCustomDClass {
 public:
  using TCustomDClass::TCustomDClass;
};

// Which header an extra field belongs to: it decides which fields a Zip64 block fills.
enum class TExtraFieldMode { Local, Central };

// The ZIP format: reads the directory (or scans the local headers), selects and extracts entries.
class TUnZip : public TUnBase {
 public:
  explicit TUnZip(TComponent* owner);
  ~TUnZip() override;

  // --- what the last run found of a damaged directory (both are cleared when a run starts)
  // True when the run listed its entries by scanning the local headers: the archive had no
  // usable central directory.
  bool ReadByScan() const { return readByScan_; }
  // How many of the entries that the end record counts the directory walk did not find, in
  // whichever reading of the directory it kept; 0 when it found them all.
  int64_t EntriesNotFound() const { return entriesNotFound_; }
  // True when the last run ended because memory ran out (listing the entries, or decoding
  // one): the entries after that point were not listed or not extracted.
  bool OutOfMemory() const { return outOfMemory_; }
  // True when the last run read a directory that lists no entries, as its end record says.
  bool HoldsNoEntries() const { return holdsNoEntries_; }

  // The listed record of the entry being extracted (its CRC and sizes when they are known apart
  // from the local header).
  const TEntryRecord& EntryRecord() const { return record_; }

 protected:
  void ProcessArchive(TStream32* stream) override;

  // --- names and extra fields, parsed from their bytes
  // The stored name as used here, from the count bytes of a header's name: the whole name up to
  // its first NUL; OEM bytes to UTF-8 (unless the name is flagged UTF-8 or TranslateOemChar is
  // off); every "\" turned into "/".
  void TakeEntryName(const void* bytes, size_t count, uint16_t flags,
                     std::string& storedName) const;
  // Walks an extra field of length bytes, of which the first count could be read (a field cut
  // short by the end of the archive): Zip64 and 64-bit size blocks fill the header's sizes (and,
  // in the central header, the local-header offset); encryption blocks are kept in dir_.Extra.
  void TakeExtraField(const uint8_t* field, size_t count, uint16_t length, TExtraFieldMode mode);
  // Reads a local header's name and extra field from the stream, which stands at the name, into
  // headerBytes_ and walks the extra field; the stream is left after it. Returns how many bytes
  // of the name were read (they begin headerBytes_).
  size_t ReadNameAndExtraField(TStream32& stream, uint16_t nameLength, uint16_t extraLength,
                               TExtraFieldMode mode);

  // --- listing the entries
  // The central-directory walk: every header in order, one pass per disk of the directory;
  // lists the selected entries whose local headers are where the directory says.
  int ReadDirectory(TStream32& stream);
  // Where the walk starts: StartOffset, or the end record's directory offset plus the offset
  // correction when the directory at StartOffset holds fewer central headers than the end
  // record counts and the one there holds them all. expected is that count (-1: unknown).
  int64_t DirectoryStart(TDirectoryWindow& directory, int64_t expected);
  // IsEntrySelected with the component's lists (prepared once for the many names of a
  // directory); OnExcludeFile hears of exclusions.
  bool EntrySelected(const std::string& name);
  // True when the stored name made of these raw bytes of a central header cannot be selected,
  // as its last byte or its file-name part tells (see TEntrySelection::RulesOutNamesEndingIn
  // and RulesOutByFilePart).
  bool NameRuledOut(const uint8_t* bytes, size_t count);
  // Passes over the central headers from pos on whose whole names NameRuledOut, as the walk
  // would pass over them (nothing of them is taken): pos ends at the first header that is not
  // such a one, last at the last one passed over. Returns how many were.
  int64_t PassOverRuledOut(TDirectoryWindow& directory, int64_t& pos, int64_t& last);
  // Adds a selected entry to the header list (with its central header when the directory is
  // walked) and counts it in MaxDateTime, TotalUncompressed and EncryptionKind; raises
  // std::bad_alloc when it could not be stored.
  void ListEntry(const TEntryRecord& record, const TCentralHeader* central, uint32_t dosDateTime,
                 uint16_t flags, uint64_t uncompressedSize);
  // After no local header was found at offset: the distance to the next one within 32768 bytes
  // (the local-header buffer then holds it), or 0.
  uint32_t FindLocalHeader(TStream32& stream, uint64_t offset);
  int ScanLocalHeaders(TStream32& stream);

  // --- extracting the listed entries
  void ExtractListed(TStream32& stream, bool directoryForm);
  // index, the entry's place in the header list, is named by the interface; nothing here uses it.
  bool ExtractEntry(TStream32& stream, int index, uint32_t attributes);
  bool BeginEntry(bool isDirectory);
  // --- the steps of ExtractEntry
  // Notes the kind of encryption of an enciphered entry and runs the password step.
  void NoteEncipheredEntry(TStream32& stream);
  // The attributes the output gets: a folder's for a name without a file part, a plain file's
  // for the files of a JAR.
  uint32_t OutputAttributes(uint32_t attributes) const;
  // Why a file entry (by its stored name) would write no file, or null: its name tidies to
  // nothing or to a folder, or it is a file with data stored with the folder attribute.
  const char* WritesNoFile(bool storedAsFolder) const;
  // Such an entry is reported, not counted, and fails its check.
  void RefuseFilelessEntry(const char* why, bool storedAsFolder);
  // An entry whose size nothing tells is not decoded, not counted, and fails its check.
  void SkipUnsizedEntry();
  // A folder entry: the folder is made (unless refused), and the check passes when it is.
  void MakeFolderEntry();
  // A file entry: the output file is opened, the entry decoded into it (or skipped) and closed.
  void ExtractFileEntry(TStream32& stream, uint32_t attributes, bool enciphered);
  void DecodeFileEntry(TStream32& stream, bool enciphered);
  // --- the steps of BeginEntry
  // OnRenameFile names the output file.
  void RenameOutput();
  // The output file exists: OnFileExists decides (a new name, or the overwrite mode); false when
  // the file must not be written.
  bool ConfirmOverwrite();
  void AskFileExists();
  // A read-only output file is made writable; false (reported) when it cannot be.
  bool MakeWritable();
  bool OpenOutputFile(const std::string& path, TStream32& archive);
  void CloseOutputFile(const std::string& path, uint32_t attributes, uint32_t dosDateTime);
  // Decodes the entry with its method's decoder; false when the method has none.
  bool DecodeEntry(TStream32& stream);
  bool EndEntry(uint32_t expectedCrc);
  void SkipEntry();
  // Creates a folder and its missing parents; true when it exists afterwards.
  bool ForceFolders(const std::string& path);
  // Whether path lies below ExtractDir: its folders there are reached through held handles.
  bool BelowExtractDir(const std::string& path) const;
  // Makes the folder of a folder entry (CreateStoredDirs); false, with outputError_ set, when it
  // cannot be made or a folder on its way is a link.
  bool MakeStoredFolder(const std::string& path);
  // Why the last output file or folder could not be made, for its report ("" when unknown).
  std::string OutputErrorText() const;

  TUnBaseHeaderObj* headerList_ = nullptr;  // the list of the running ProcessArchive
  TEntryRecord record_;                     // the entry being extracted
  bool directoryForm_ = true;
  bool entryCutShort_ = false;  // the end of the archive cuts the entry being extracted short
  std::unique_ptr<TOutputFile> outputFile_;  // the entry's output file, open or null
  TStream32* output_ = nullptr;              // where the entry's bytes go: that file or EntryOutput
  std::vector<uint8_t> headerBytes_;         // scratch for the names and extra fields read
  bool nameIsFolder_ = false;                // the local header's name ends with a separator
  TFolderHandles folders_;                   // the folders below ExtractDir, for one run
  int outputError_ = 0;                      // errno of the last output that could not be made
  std::function<void(const std::string&)> notifyExclude_;  // raises OnExcludeFile
  TEntrySelection selection_;
  std::unique_ptr<TInflater> inflater_;         // the deflated entries' inflater, for one run
  std::unique_ptr<TUnshrinkDecoder> unshrink_;  // the shrunk entries' tables, for one run
  bool readByScan_ = false;
  int64_t entriesNotFound_ = 0;
  bool outOfMemory_ = false;
  bool holdsNoEntries_ = false;

 private:
  struct TDirectoryWalk;
  // The steps of ReadDirectory.
  int64_t DirectoryPasses() const;
  int64_t ExpectedCentralHeaders(int64_t passes) const;
  void WalkDirectoryPass(TDirectoryWalk& walk);
  // The 46 bytes at pos into dir_.CentralHeader (cleared first when fewer are there).
  void ReadCentralHeader(TDirectoryWalk& walk, int64_t pos);
  // The stored name and extra field of the header in dir_.CentralHeader, which begins at pos.
  void TakeCentralNameAndExtra(TDirectoryWalk& walk, int64_t pos);
  // Lists the selected entry of the header being walked, unless it cannot be read.
  void ListCentralEntry(TDirectoryWalk& walk, int index);
  TEntryRecord CentralRecord(const TDirectoryWalk& walk) const;
  bool CentralEntryReadable(TDirectoryWalk& walk, TEntryRecord& record, int index);
  bool LocalHeaderFound(TDirectoryWalk& walk, TEntryRecord& record, int index);
  // After a walk that ended passing over headers: the stored name and extra-field state of the
  // last header walked, as if it had been taken.
  void RestoreLastHeader(TDirectoryWalk& walk);

  bool AddScannedEntry(TStream32& stream, int64_t pos, int64_t& next);
};

// A JAR is read exactly as a ZIP archive; the JAR types come from detection.
class TUnJar : public TUnZip {
 public:
  using TUnZip::TUnZip;
};

}  // namespace velmaret
