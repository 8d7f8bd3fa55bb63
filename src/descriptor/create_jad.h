#pragma once

#include <string>

#include "archive/unzip/un_zip.h"
#include "descriptor/pending_jad.h"

namespace velmaret {

// What the descriptor writer needs of whoever owns the list of JAR paths: the window, the CLI or
// a test.
class TJadListHost {
 public:
  virtual ~TJadListHost() = default;
  virtual int Count() const = 0;
  // The full JAR path at index; an index outside the list raises EListError
  // "List index out of bounds (%d)".
  virtual std::string Item(int index) const = 0;
  virtual void Delete(int index) = 0;
  // The modal error dialog for an empty list (caption "Error", error icon, one OK button).
  virtual void ShowEmptyListError(const std::string& text) = 0;
  // The open command, exactly as the toolbar's open button runs it.
  virtual void RunOpenCommand() = 0;
  // A descriptor was put in place (or was found unchanged) with what its check found.
  virtual void DescriptorWritten(const std::string& descriptorPath, const TJadOutcome& outcome) {
    (void)descriptorPath;
    (void)outcome;
  }
};

// The text of the empty-list dialog.
extern const char kNoJarSelectedText[];

// Writes the descriptor of the list entry at index beside its JAR, using the owner's archive
// component, and removes the entry from the list: PrepareJad, then Commit. Failures raise
// (EListError, EInOutError, or E_RAISE with the archive reader's message when the manifest could
// not be extracted intact); the entry then stays and the old .jad is kept as it was. Nothing
// beside the JAR changes but its descriptor.
void CreateJad(TJadListHost& host, TUnJar& unJar1, int index);

// The concatenation of one group's text over all successive matches of pattern in text.
// Groups 0 to 14 are kept; a higher group contributes nothing. A pattern that does not compile
// raises Exception.
std::string CollectMatches(const std::string& pattern, const std::string& text, int group);

// The JAR's file name without its last "." and what follows; empty when it has no ".".
std::string NameStem(const std::string& jarPath);
// Where the descriptor of a JAR goes: its folder part + name stem + ".jad".
std::string DescriptorPath(const std::string& jarPath);

}  // namespace velmaret
