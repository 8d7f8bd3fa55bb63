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

// Publishes ExcludeSpec and OnExcludeFile; no behaviour of its own.
class TUnBase : public TCustomDClass {
 public:
  using TCustomDClass::TCustomDClass;
};

// Which header an extra field belongs to: it decides which fields a Zip64 block fills.
enum class TExtraFieldMode { Local, Central };

// The stored name as kept from the count bytes of a header's name: the first 255 at most, up to
// a NUL.
std::string_view KeptEntryName(const void* bytes, size_t count);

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

  // --- names and extra fields (the stream stands at the name, then at the extra field)
  // Reads the stored name of length bytes; it ends at its first NUL.
  void ReadEntryName(TStream32& stream, uint16_t length, std::string& name);
  // Reads the length bytes of a stored name as they are (fewer when the archive ends), for
  // TakeEntryName.
  void ReadRawName(TStream32& stream, uint16_t length, std::string& bytes);
  // Walks an extra field: Zip64 and 64-bit size blocks fill the header's sizes (and, in the
  // central header, the local-header offset); encryption blocks are kept in dir_.Extra.
  void ReadExtraField(TStream32& stream, uint16_t length, TExtraFieldMode mode);
  // The same walk over a field of length bytes in memory, of which the first count could be
  // read (a field cut short by the end of the archive).
  void TakeExtraField(const uint8_t* field, size_t count, uint16_t length, TExtraFieldMode mode);
  // The stored name as used here: OEM bytes to UTF-8 (unless the name is flagged UTF-8 or
  // TranslateOemChar is off), every "\" turned into "/".
  void ConvertEntryName(std::string_view name, uint16_t flags, std::string& storedName) const;
  // ConvertEntryName of the name that KeptEntryName keeps of count bytes, in one look at them.
  void TakeEntryName(const void* bytes, size_t count, uint16_t flags,
                     std::string& storedName) const;

  // --- listing the entries
  int ReadDirectory(TStream32& stream);
  // Where the walk starts: StartOffset, or the end record's directory offset plus the offset
  // correction when the directory at StartOffset holds fewer central headers than the end
  // record counts and the one there holds them all. expected is that count (-1: unknown).
  int64_t DirectoryStart(TDirectoryWindow& directory, int64_t expected);
  // IsEntrySelected with the component's lists (prepared once for the many names of a
  // directory); OnExcludeFile hears of exclusions.
  bool EntrySelected(const std::string& name);
  // True when the stored name made of these raw bytes of a central header cannot be selected,
  // as its last byte alone tells (see TEntrySelection::RulesOutLast).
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
  bool OpenOutputFile(const std::string& path, TStream32& archive);
  void CloseOutputFile(const std::string& path, uint32_t attributes, uint32_t dosDateTime);
  // Decodes the entry with its method's decoder; false when the method has none.
  bool DecodeEntry(TStream32& stream);
  bool EndEntry(uint32_t expectedCrc);
  // Why a file entry (by its stored name) would write no file, or null: its name tidies to
  // nothing or to a folder, or it is a file with data stored with the folder attribute.
  const char* WritesNoFile(bool storedAsFolder, bool isJar) const;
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
  std::string entryName_;                    // scratch for names read
  std::vector<uint8_t> extraField_;          // scratch for extra fields read
  TFolderHandles folders_;                   // the folders below ExtractDir, for one run
  int outputError_ = 0;                      // errno of the last output that could not be made
  std::function<void(const std::string&)> notifyExclude_;  // raises OnExcludeFile
  TEntrySelection selection_;
  std::unique_ptr<TInflater> inflater_;  // the deflated entries' inflater, for one run
  bool readByScan_ = false;
  int64_t entriesNotFound_ = 0;
  bool outOfMemory_ = false;
  bool holdsNoEntries_ = false;

 private:
  bool AddScannedEntry(TStream32& stream, int64_t pos, int64_t& next);
};

// A JAR is read exactly as a ZIP archive; the JAR types come from detection.
class TUnJar : public TUnZip {
 public:
  using TUnZip::TUnZip;
};

}  // namespace velmaret
