/*
 * With an empty list it reports that and runs the open command, writing nothing itself; otherwise
 * the entry is deleted after Commit and the host told last.
 */
#include "descriptor/create_jad.h"

namespace velmaret {

const char kNoJarSelectedText[] = "Не выбрано ни одного JAR файла!";

void CreateJad(TJadListHost& host, TUnJar& unJar1, int index) {
  if (host.Count() < 1) {
    host.ShowEmptyListError(kNoJarSelectedText);
    host.RunOpenCommand();
    return;
  }
  const std::string jarPath = host.Item(index);
  TPendingJad pending = PrepareJad(unJar1, jarPath);
  pending.Commit();
  host.Delete(index);
  host.DescriptorWritten(pending.DescriptorPath(), pending.Outcome());
}

}  // namespace velmaret
