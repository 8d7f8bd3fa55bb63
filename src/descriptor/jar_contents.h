#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "archive/unzip/un_zip.h"
#include "descriptor/attribute_reader.h"
#include "descriptor/jad_finding.h"
#include "platform/ui_hooks.h"

namespace velmaret {

// Reads what the suite check needs of a JAR through an archive component, writing nothing: the
// manifest's attributes and whether named files are stored in it. Every report of the reader
// becomes a "jar" finding (907) on the JAR with the reader's message.
//
// For its runs it sets the component's ArchiveFile, ExtractDir, selection lists and options,
// and takes its OnBegin, OnEnd, OnError, OnRenameFile, OnFileExists and OnExcludeFile events;
// afterwards the events, the entry output, FileSpec, ExcludeSpec, RecurseDirs, OverwriteMode,
// ConfirmOverwrites and TranslateOemChar are as they were. No message box is shown meanwhile.
class TJarContents {
 public:
  // silenceMessages false leaves the process-wide message hooks alone (and so lets the reader's
  // message boxes through), for a caller on a worker thread, where swapping them would race.
  // assigned says that unJar's ArchiveFile was just set to jarPath and read, so that its
  // detection stands and the first run takes the file as it was read then.
  TJarContents(TUnJar& unJar, std::string jarPath, TFindingList& findings,
               bool silenceMessages = true, bool assigned = false);
  ~TJarContents();
  TJarContents(const TJarContents&) = delete;
  TJarContents& operator=(const TJarContents&) = delete;

  // Whether the file is an archive of the ZIP family; a finding says so when it is not.
  bool IsZip() const { return isZip_; }

  // Decodes the first entry stored as META-INF/MANIFEST.MF (ASCII case ignored) into reader and
  // finishes it. False, with a finding, when there is no such entry or it was not decoded whole
  // (what the reader got then is not the manifest).
  bool ReadManifest(TAttributeReader& reader);
  // Takes the manifest's decoded bytes from whoever read them already (the descriptor writer),
  // as ReadManifest would have read the entry of that stored name. False when the file is no ZIP.
  bool UseManifest(const std::string& storedName, const std::string& bytes,
                   TAttributeReader& reader);
  // The stored name of the manifest that ReadManifest found.
  const std::string& ManifestName() const { return manifestName_; }

  // Which of the names are stored in the JAR as files (names as stored, "/" between folders).
  std::set<std::string> StoredFiles(const std::set<std::string>& names);

 private:
  void Report(const std::string& fileName, int32_t code);
  // Prepares a run over the JAR with the given selection; every entry it decodes goes to output.
  void PrepareRun(const TStrings& specs, TEntryOutput& output);
  // Puts back the entry output and OnBegin after a run.
  void EndRun();

  TUnJar& unJar_;
  std::optional<TUiHooksScope> hooks_;
  std::string jarPath_;
  TFindingList& findings_;
  bool isZip_ = false;
  std::string manifestName_;
  std::string manifestPath_;  // its output path, as reports name it
  bool manifestFailed_ = false;
  int reports_ = 0;
  std::set<std::string> reported_;

  // What was there before.
  TOnBegin onBegin_;
  TOnEnd onEnd_;
  TOnError onError_;
  TOnRenameFile onRenameFile_;
  TOnFileExists onFileExists_;
  TOnExcludeFile onExcludeFile_;
  TEntryOutput* entryOutput_;
  TStrings fileSpec_;
  TStrings excludeSpec_;
  bool recurseDirs_;
  TOverwriteMode overwriteMode_;
  bool confirmOverwrites_;
  bool translateOemChar_;
};

}  // namespace velmaret
