#include "descriptor/jar_contents.h"

#include <functional>
#include <optional>

#include "archive/arc_type_words.h"
#include "archive/error_codes.h"
#include "descriptor/manifest_output.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// Hands every decoded byte of the entry to an attribute reader.
class TReaderStream : public TNullStream32 {
 public:
  explicit TReaderStream(TAttributeReader& reader) : reader_(reader) {}
  int64_t Write(const void* buffer, int64_t count) override {
    if (count > 0 && !reader_.Stopped())
      reader_.Feed(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return TNullStream32::Write(buffer, count);
  }

 private:
  TAttributeReader& reader_;
};

// Takes the entries of a run of the check: the one that choose picks goes to its stream, every
// other to nowhere, so that no run writes a file. (An entry whose stored attributes say folder
// but whose name has a file part is decoded without OnBegin; it comes here too.)
class TCheckOutput : public TEntryOutput {
 public:
  using TChoice = std::function<TStream32*(const std::string& path, const std::string& name)>;
  explicit TCheckOutput(TChoice choose) : choose_(std::move(choose)) {}
  TStream32* OpenEntry(const std::string& path, const std::string& storedName) override {
    TStream32* stream = choose_(path, storedName);
    return stream ? stream : &nowhere_;
  }
  bool CloseEntry(TStream32&) override { return true; }

 private:
  TChoice choose_;
  TNullStream32 nowhere_;
};

bool IsManifestName(const std::string& storedName) {
  return SameTextAscii(storedName, "META-INF/MANIFEST.MF");
}

}  // namespace

TJarContents::TJarContents(TUnJar& unJar, std::string jarPath, TFindingList& findings,
                           bool silenceMessages, bool assigned)
    : unJar_(unJar),
      hooks_(silenceMessages
                 ? std::make_optional<TUiHooksScope>(UiHooks{
                       .processMessages = GetUiHooks().processMessages, .showMessage = nullptr})
                 : std::nullopt),
      jarPath_(std::move(jarPath)),
      findings_(findings),
      onBegin_(unJar.OnBegin),
      onEnd_(unJar.OnEnd),
      onError_(unJar.OnError),
      onRenameFile_(unJar.OnRenameFile),
      onFileExists_(unJar.OnFileExists),
      onExcludeFile_(unJar.OnExcludeFile),
      entryOutput_(unJar.EntryOutput()),
      fileSpec_(unJar.FileSpec()),
      excludeSpec_(unJar.ExcludeSpec()),
      recurseDirs_(unJar.RecurseDirs()),
      overwriteMode_(unJar.OverwriteMode()),
      confirmOverwrites_(unJar.ConfirmOverwrites()),
      translateOemChar_(unJar.TranslateOemChar()) {
  // The reader's reports, and a failed end check (which an unassigned OnEnd reports), become
  // findings; nothing else may act on the entries.
  unJar_.OnEnd = nullptr;
  unJar_.OnRenameFile = nullptr;
  unJar_.OnFileExists = nullptr;
  unJar_.OnExcludeFile = nullptr;
  unJar_.OnError = [this](TZipCommon*, const std::string& fileName, const std::string&,
                          const std::string&, int32_t code) { Report(fileName, code); };
  if (!assigned || unJar_.ArchiveFile() != jarPath_)
    unJar_.SetArchiveFile(jarPath_);
  else
    unJar_.TakeArchiveAsCurrent();
  isZip_ = IsZipFamily(unJar_.ArcType());
  if (!isZip_)
    findings_.Error(jarPath_, 0, "jar", kInvalidJar,
                    unJar_.ArcType() == TArcType::atNA
                        ? "the file is not a JAR: the archive reader finds no ZIP archive in it"
                        : std::string("the file is not a JAR: the archive reader finds an archive "
                                      "of another kind (") +
                              ArcTypeWords(unJar_.ArcType()) + ")");
  else if (!unJar_.FoundHeaders().Contains(THeaderType::htCentral))
    findings_.Error(jarPath_, 0, "jar", kInvalidJar,
                    "the JAR has no central directory that the archive reader can find (it is "
                    "cut short or damaged); the reader takes its entries from their local "
                    "headers, but Java's reader needs the directory");
}

TJarContents::~TJarContents() {
  unJar_.OnBegin = onBegin_;
  unJar_.OnEnd = onEnd_;
  unJar_.OnError = onError_;
  unJar_.OnRenameFile = onRenameFile_;
  unJar_.OnFileExists = onFileExists_;
  unJar_.OnExcludeFile = onExcludeFile_;
  unJar_.SetEntryOutput(entryOutput_);
  unJar_.SetFileSpec(fileSpec_);
  unJar_.SetExcludeSpec(excludeSpec_);
  unJar_.SetRecurseDirs(recurseDirs_);
  unJar_.SetOverwriteMode(overwriteMode_);
  unJar_.SetConfirmOverwrites(confirmOverwrites_);
  unJar_.SetTranslateOemChar(translateOemChar_);
}

void TJarContents::PrepareRun(const TStrings& specs, TEntryOutput& output) {
  unJar_.FileSpec() = specs;
  unJar_.ExcludeSpec().clear();
  unJar_.SetRecurseDirs(true);
  unJar_.SetOverwriteMode(TOverwriteMode::omOverwrite);
  unJar_.SetConfirmOverwrites(false);
  // Java reads a JAR's names as UTF-8 whatever their flag says.
  unJar_.SetTranslateOemChar(false);
  unJar_.SetExtractDir("");
  unJar_.SetEntryOutput(&output);
}

void TJarContents::EndRun() {
  unJar_.OnBegin = onBegin_;
  unJar_.SetEntryOutput(entryOutput_);
}

bool TJarContents::ReadManifest(TAttributeReader& reader) {
  if (!isZip_) return false;
  // The manifest entry that jad takes, when there are several: the first run only looks at
  // them.
  int manifests = 0;
  int chosen = -1;
  std::optional<TManifestRank> best;
  TCheckOutput nowhere([](const std::string&, const std::string&) { return nullptr; });
  PrepareRun({"MANIFEST.MF"}, nowhere);
  auto isManifest = [&](const std::string& path, TManifestRank& rank) {
    const std::string& folder = unJar_.ExtractDir();
    return path.compare(0, folder.size(), folder) == 0 &&
           IsManifestPath(path.substr(folder.size()), rank);
  };
  unJar_.OnBegin = [&](TZipCommon*, const std::string& path, int32_t, bool& extract) {
    extract = false;
    TManifestRank rank;
    if (!isManifest(path, rank)) return;
    if (!best || rank <= *best) {
      best = rank;
      chosen = manifests;
    }
    ++manifests;
  };
  const int reportsBefore = reports_;
  unJar_.Extract();
  EndRun();
  if (manifests > 1)
    findings_.Error(jarPath_, 0, "jar", kInvalidJar,
                    "the JAR holds META-INF/MANIFEST.MF " + std::to_string(manifests) +
                        " times; the check reads the one jad takes, the last, but a device may "
                        "take either one");

  TReaderStream stream(reader);
  bool taken = false;
  int seen = 0;
  TCheckOutput output([&](const std::string& path, const std::string& name) -> TStream32* {
    if (taken || !IsManifestName(name)) return nullptr;
    taken = true;
    manifestName_ = name;
    manifestPath_ = path;
    return &stream;
  });
  PrepareRun({"MANIFEST.MF"}, output);
  unJar_.OnBegin = [&](TZipCommon*, const std::string& path, int32_t, bool& extract) {
    TManifestRank rank;
    extract = !taken && isManifest(path, rank) && seen++ == chosen;
  };
  if (chosen >= 0) unJar_.Extract();
  EndRun();

  if (!taken) {
    // A damaged directory can hide the entry; the reader's reports then say why.
    findings_.Error(jarPath_, 0, "jar", kInvalidJar,
                    reports_ > reportsBefore ? "no META-INF/MANIFEST.MF can be read from the JAR"
                                             : "the JAR has no META-INF/MANIFEST.MF");
    return false;
  }
  // Any report about the manifest's entry means its text is not whole.
  if (manifestFailed_) return false;
  reader.Finish();
  return true;
}

bool TJarContents::UseManifest(const std::string& storedName, const std::string& bytes,
                               TAttributeReader& reader) {
  if (!isZip_) return false;
  manifestName_ = storedName;
  reader.Feed(bytes.data(), bytes.size());
  reader.Finish();
  return true;
}

std::set<std::string> TJarContents::StoredFiles(const std::set<std::string>& names) {
  std::set<std::string> found;
  if (!isZip_ || names.empty()) return found;
  auto note = [&](const std::string& name) {
    if (names.count(name)) found.insert(name);
  };
  TCheckOutput output([&](const std::string&, const std::string& name) -> TStream32* {
    note(name);
    return nullptr;
  });
  // The names themselves select their entries (and perhaps more: a mask character, letter case,
  // the same name in another folder), so that the walk reads the local headers of those alone.
  PrepareRun(TStrings(names.begin(), names.end()), output);
  unJar_.OnBegin = [&](TZipCommon*, const std::string&, int32_t, bool& extract) {
    extract = false;  // only the names are wanted
    note(unJar_.Directory().StoredName);
  };
  unJar_.Extract();
  EndRun();
  return found;
}

void TJarContents::Report(const std::string& fileName, int32_t code) {
  // The second run walks the same directory: a report is said once. A directory of a million
  // damaged entries is not remembered whole: past kMaxRemembered, reports are only counted.
  constexpr size_t kMaxRemembered = 1000;
  ++reports_;
  if (!manifestPath_.empty() && fileName == manifestPath_) manifestFailed_ = true;
  std::string key = fileName + "\n" + std::to_string(code);
  if (reported_.count(key)) return;
  if (reported_.size() < kMaxRemembered) reported_.insert(std::move(key));
  std::string message = ErrorMessage(code);
  if (message.empty()) message = "error";
  std::string name = fileName;
  const std::string& folder = unJar_.ExtractDir();
  if (!folder.empty() && name.rfind(folder, 0) == 0) name.erase(0, folder.size());
  findings_.Error(jarPath_, 0, "jar", kInvalidJar,
                  "the archive reader reports " + std::to_string(code) + " " + message +
                      (name.empty() ? "" : " for " + name));
}

}  // namespace velmaret
