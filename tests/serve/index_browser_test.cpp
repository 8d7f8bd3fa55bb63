// The index page in a real browser: headless Chromium parses it as the XHTML it is sent as and
// shows its links. The screenshot stays in the build folder to be looked at.
#include <gtest/gtest.h>

#include <string>

#include "serve/serve_fixture.h"
#include "serve/serve_process.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    test::CommandResult r = test::RunCommand(std::string("command -v ") + name);
    if (r.exitCode == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
  }
  return "";
}

TEST(IndexInBrowser, ChromiumShowsTheLinks) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian's chromium package)";
  test::SuiteFolder folder;
  test::ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());
  test::TempDir profile;
  const std::string shot = std::string(VELMARET_BINARY_DIR) + "/serve-index.png";
  std::remove(shot.c_str());
  // Headless, as root needs it, with a profile of its own, and no host but this one resolved.
  const std::string browser =
      "timeout 60 " + test::ShellQuote(chromium) +
      " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' "
      "--user-data-dir=" +
      test::ShellQuote(profile.Path()) + " ";

  test::CommandResult dom = test::RunCommand(browser + "--dump-dom " + server.Url() + "/");
  ASSERT_EQ(dom.exitCode, 0) << dom.err;
  EXPECT_EQ(dom.out.find("parsererror"), std::string::npos) << dom.out;
  for (const char* link : {"<a href=\"Chess.jad\">Chess 1.0</a>",
                           "<a href=\"sub/My%20Game%20%C3%BC.jad\">My Game 1.0</a>"})
    EXPECT_NE(dom.out.find(link), std::string::npos) << link << " in\n" << dom.out;
  EXPECT_NE(dom.out.find("will not install: MIDlet-Vendor is missing"), std::string::npos);

  test::CommandResult screenshot =
      test::RunCommand(browser + "--window-size=360,640 --screenshot=" + test::ShellQuote(shot) +
                       " " + server.Url() + "/");
  ASSERT_EQ(screenshot.exitCode, 0) << screenshot.err;
  const test::Bytes png = test::ReadFile(shot);
  ASSERT_GT(png.size(), 2000u) << "a page with text and links";
  EXPECT_EQ(test::ToString(test::Bytes(png.begin(), png.begin() + 8)), "\x89PNG\r\n\x1A\n");
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace
}  // namespace velmaret
