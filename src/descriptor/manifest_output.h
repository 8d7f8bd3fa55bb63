#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "archive/streams/entry_output.h"
#include "archive/unzip/un_zip.h"
#include "descriptor/descriptor_rules.h"
#include "descriptor/descriptor_target.h"
#include "descriptor/manifest_lines.h"
#include "descriptor/manifest_watch.h"
#include "platform/buffered_writer.h"

namespace velmaret {

// Orders spellings of the manifest's path: the exact folder, then the exact file name first.
// Of a JAR's manifest entries the descriptor takes the last one of the best spelling (each one
// that spells it no worse replaces the one before), as extracting them all in turn would leave.
using TManifestRank = std::tuple<bool, std::string, bool, std::string>;
// Whether path, below the extraction folder, is META-INF/MANIFEST.MF in any letter case; rank
// then tells how it is spelled.
bool IsManifestPath(const std::string& path, TManifestRank& rank);

// The component's output while it takes out a JAR's manifest: the manifest's decoded bytes go
// through the line rules and the descriptor rules into the descriptor, after its two lines of
// size and URL: held in memory up to kHeldBytes, then in the descriptor's file; nothing is
// written below ExtractDir. Every other entry is
// decoded to nowhere, so that it is checked as it would be as a file.
//
// The manifest is the entry whose output path is ExtractDir + META-INF/MANIFEST.MF, its letters
// in any case. Of several, the one with the exact spelling (folder first) wins, and of equal
// ones the last, as files written in turn would leave it. Nothing here raises while the
// component runs: what goes wrong is kept for Take().
class TManifestOutput : public TEntryOutput {
 public:
  // jarUrl is the value of the MIDlet-Jar-URL line.
  TManifestOutput(TUnJar& unJar, TManifestWatch& watch, std::string jarPath,
                  std::string descriptorPath, std::string jarUrl);

  TStream32* OpenEntry(const std::string& path, const std::string& storedName) override;
  bool CloseEntry(TStream32& stream) override;

  // Whether an entry was taken for the manifest.
  bool Found() const { return best_.has_value(); }
  // Whether an entry's output path went through a folder META-INF (in any letter case): without
  // the manifest, files written out would have left that folder behind.
  bool MetaInfSeen() const { return metaInfSeen_; }
  // The one manifest's stored name and decoded bytes, when exactly one entry was taken for it,
  // it is stored as META-INF/MANIFEST.MF (ASCII case ignored) and it was not over
  // kMaxKeptManifest; false otherwise (the check then reads the JAR's manifest itself).
  static constexpr size_t kMaxKeptManifest = 2 << 20;
  bool KeptManifest(std::string& storedName, std::string& bytes) const;
  // The whole descriptor: its text when it is held in memory (target null), else its file, still
  // open. Raises EInOutError for what went wrong with it.
  static constexpr size_t kHeldBytes = 1 << 20;
  struct TTaken {
    std::unique_ptr<TDescriptorTarget> target;
    std::string text;
  };
  TTaken Take();

 private:
  // Hands the decoded bytes of the manifest to the line rules.
  class TManifestStream : public TNullStream32 {
   public:
    explicit TManifestStream(TManifestOutput& owner) : owner_(owner) {}
    int64_t Write(const void* buffer, int64_t count) override;

   private:
    TManifestOutput& owner_;
  };

  using TRank = TManifestRank;

  // Starts the descriptor again for a manifest entry; false when it cannot be written.
  bool StartDescriptor();

  TUnJar& unJar_;
  TManifestWatch& watch_;
  const std::string jarPath_;
  const std::string descriptorPath_;
  const std::string jarUrl_;
  std::unique_ptr<TDescriptorTarget> target_;
  std::exception_ptr targetError_;
  std::unique_ptr<TBufferedWriter> writer_;
  std::optional<TDescriptorRules> rules_;
  std::optional<TManifestLines> lines_;
  TManifestStream manifestStream_{*this};
  TNullStream32 otherStream_;
  std::optional<TRank> best_;
  int manifestEntries_ = 0;
  std::string manifestName_;
  std::string manifestBytes_;
  bool manifestOverBound_ = false;
  bool metaInfSeen_ = false;
};

}  // namespace velmaret
