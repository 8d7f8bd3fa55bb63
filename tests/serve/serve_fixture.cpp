/*
 * Builds manifests, the small JARs that carry them and, on disk, the folder tree the server is
 * pointed at. The constructor makes the folders first, because the files and links written after
 * them need their parents. Everything lies under one temporary base, so the outside folder is a
 * sibling of the served one and the relative link targets reach it from there.
 */
#include "serve/serve_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velmaret::test {

std::string SuiteManifest(const std::string& name, const std::string& more) {
  return "Manifest-Version: 1.0\r\nMIDlet-Name: " + name +
         "\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Velmaret Tests\r\nMIDlet-1: " + name +
         ", , Main\r\nMicroEdition-Profile: MIDP-2.0\r\nMicroEdition-Configuration: CLDC-1.1\r\n" +
         more + "\r\n";
}

Bytes SuiteJar(const std::string& manifest) {
  return ZipBuilder()
      .Add("META-INF/MANIFEST.MF", manifest, 8)
      .Add("Main.class", "\xCA\xFE\xBA\xBE")
      .Build();
}

SuiteFolder::SuiteFolder() : path_(base_ / "suites") {
  for (const char* folder : {"suites", "suites/sub", "suites/.hidden", "outside"})
    mkdir((base_ / folder).c_str(), 0755);
  WriteFile(*this / "Chess.jar", SuiteJar(SuiteManifest("Chess")));
  WriteFile(*this / "sub/My Game \xC3\xBC.jar", SuiteJar(SuiteManifest("My Game")));
  std::string broken = SuiteManifest("Broken");
  // Cuts from the start of the vendor line to the start of the MIDlet-1 line, so its CRLF goes
  // with it and no blank line is left to end the manifest early.
  broken.erase(broken.find("MIDlet-Vendor"),
               broken.find("MIDlet-1") - broken.find("MIDlet-Vendor"));
  WriteFile(*this / "sub/broken.jar", SuiteJar(broken));
  WriteFile(*this / "sub/Chess.jad", std::string("MIDlet-Name: Stray\r\n"));
  WriteFile(*this / "notes.txt", std::string("private notes\n"));
  WriteFile(*this / ".hidden/h.jar", SuiteJar(SuiteManifest("Hidden")));
  WriteFile(*this / ".h.jar", SuiteJar(SuiteManifest("Hidden")));
  WriteFile(base_ / "outside/o.jar", SuiteJar(SuiteManifest("Outside")));
  symlink("../outside/o.jar", (*this / "away.jar").c_str());
  symlink("../outside", (*this / "awaydir").c_str());
  symlink("Chess.jar", (*this / "inside.jar").c_str());
}

}  // namespace velmaret::test
