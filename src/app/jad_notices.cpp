/*
 * Composes the texts shown after a descriptor is written or an operation fails. JadNotice appends
 * to its text for each matter found, so it stays empty when there is none. ErrorBoxMessage picks
 * the layout by the exception's dynamic type.
 */
#include "jad_notices.h"

#include "descriptor/error_box.h"
#include "platform/exception.h"
#include "platform/paths.h"

namespace velmaret::app {

std::string JadNotice(const std::string& descriptorPath, const TJadOutcome& outcome) {
  std::string text;
  const std::string name = ExtractFileName(descriptorPath);
  if (outcome.signatureDropped)
    text += name +
            ": подпись не совпадает с JAR-файлом, изменённым после подписи, и не записана "
            "(909 Application Authentication Failure)\n";
  // check may be unset, so it is tested before it is read.
  if (outcome.check && outcome.check->errors > 0) {
    text += name + " не будет установлен";
    if (const TJadFinding* first = FirstError(*outcome.check)) {
      text += ": " + first->message;
      if (first->status != 0)
        text += " (" + std::to_string(first->status) + " " + InstallStatusText(first->status) + ")";
    }
    // The first error is already spelled out above, so 3 errors add a count of 2.
    if (outcome.check->errors > 1)
      text += "; ещё ошибок: " + std::to_string(outcome.check->errors - 1) +
              " (velmaret-cli check " + name + ")";
    text += "\n";
  }
  return text;
}

std::string ErrorBoxMessage(const std::exception& e) {
  // An EInOutError without a cause falls through, down to what() if the next test fails too.
  if (const auto* io = dynamic_cast<const EInOutError*>(&e); io && !io->Cause.empty())
    return ErrorBoxText(io->Message()) + "\n" +
           (io->CauseFile.empty() ? "" : ExtractFileName(io->CauseFile) + ": ") + io->Cause;
  if (const auto* refused = dynamic_cast<const EDescriptorRefused*>(&e))
    return ErrorBoxText(refused->Message()) + "\n" + ExtractFileName(refused->File);
  return e.what();
}

}  // namespace velmaret::app
