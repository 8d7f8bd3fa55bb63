// What the server hands out, asked over HTTP with curl and with raw requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "serve/serve_fixture.h"
#include "serve/serve_process.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RawReply;
using test::ServeProcess;
using test::SuiteFolder;

// curl's answer with its headers (-i), as a raw reply.
RawReply Curl(const std::string& args) {
  // -s keeps the progress meter out, and --max-time ends a hanging request, which then shows as a
  // missing or short reply.
  test::CommandResult r = test::RunCommand("curl -s -i --max-time 10 " + args);
  RawReply reply;
  reply.bytes = r.out;
  return reply;
}

// Further headers must each bring their own CRLF. "Connection: close" makes the server end the
// connection after its answer, so Exchange returns then and does not sit out its timeout.
std::string Get(int port, const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         headers + "Connection: close\r\n\r\n";
}

// Blank lines are kept as empty strings, and text after the last CRLF is dropped: "a\r\n\r\nb"
// gives "a" and "".
std::vector<std::string> DescriptorLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Reads the index page as a browser would get it and compares the list items whole, so that order,
// links, sizes and the reason for a refusal are all held fixed.
TEST(ServedContent, IndexLinksEachSuiteInFolderOrderAndSaysWhyOneWillNotInstall) {
  SuiteFolder folder;
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started()) << server.FirstLine();
  // The port is chosen by the system at each start, so the expected text is put together from what
  // the server itself reported.
  EXPECT_EQ(server.FirstLine(),
            "Serving " + folder.Path() + " at " + server.Url() +
                "/ (Ctrl-C stops; only this machine can reach it, --listen 0.0.0.0:" +
                std::to_string(server.Port()) + " serves phones)");

  RawReply page = Curl(test::ShellQuote(server.Url() + "/"));
  ASSERT_EQ(page.Status(), 200) << page.bytes;
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  const std::string body = page.Body();
  std::vector<std::string> items;
  // The dot does not match a line break, so the greedy group ends within its own line and each
  // item must stand on a line of its own.
  const std::regex item("<li>(.*)</li>");
  for (std::sregex_iterator m(body.begin(), body.end(), item), end; m != end; ++m)
    items.push_back((*m)[1]);
  // Sizes come from the files on disk, so the test does not depend on how well the JARs compress.
  auto size = [&](const std::string& jar) {
    return std::to_string(test::ReadFile(folder / jar).size()) + " bytes";
  };
  // The order is that of the paths' bytes: "Chess" before "inside" before "sub", and within sub
  // the capital M before the small b. The inner link is listed as a suite under its own file name,
  // with the name and size of the JAR it leads to. The links that lead out, the hidden files and
  // the stray descriptor do not appear. The broken suite has no link, only its path and the
  // reason.
  EXPECT_EQ(items,
            (std::vector<std::string>{
                "<a href=\"Chess.jad\">Chess 1.0</a><br/>Velmaret Tests, " + size("Chess.jar"),
                "<a href=\"inside.jad\">Chess 1.0</a><br/>Velmaret Tests, " + size("Chess.jar"),
                "<a href=\"sub/My%20Game%20%C3%BC.jad\">My Game 1.0</a><br/>Velmaret "
                "Tests, " +
                    size("sub/My Game \xC3\xBC.jar"),
                "Broken 1.0 (sub/broken.jar)<br/>" + size("sub/broken.jar") +
                    "<br/>will not install: MIDlet-Vendor is missing; a descriptor must "
                    "have it (906 Invalid Descriptor)",
            }));
  // Small, and nothing for the browser to fetch.
  size_t fixed = body.size();
  // Takes off each item's text and ten characters more, nine for the li tags and one for the line
  // break, so the limit below applies to the page's frame however many suites there are.
  for (const std::string& item : items) fixed -= item.size() + 10;
  EXPECT_LT(fixed, 2048u);
  for (const char* fetched : {"<script", "<link", "<img", "<style", "style=", "<object"})
    EXPECT_EQ(body.find(fetched), std::string::npos) << fetched;

  // A browser that asks for XHTML gets it; a WAP browser its own type.
  EXPECT_EQ(
      Curl("-H 'Accept: application/xhtml+xml,*/*' " + server.Url() + "/").Header("Content-Type"),
      "application/xhtml+xml; charset=utf-8");
  // The answer's type follows the Accept header: the vendor type is returned only to a client that
  // names it, while the request above names the general XHTML type.
  EXPECT_EQ(Curl("-H 'Accept: application/vnd.wap.xhtml+xml' " + server.Url() + "/")
                .Header("Content-Type"),
            "application/vnd.wap.xhtml+xml; charset=utf-8");

  // Every link leads to a descriptor.
  for (const char* link : {"Chess.jad", "inside.jad", "sub/My%20Game%20%C3%BC.jad"}) {
    // These are the link targets expected in the list above, still percent-encoded, as a browser
    // would send them.
    RawReply jad = Curl(server.Url() + "/" + link);
    EXPECT_EQ(jad.Status(), 200) << link;
    EXPECT_EQ(jad.Header("Content-Type"), "text/vnd.sun.j2me.app-descriptor; charset=utf-8");
  }
}

// Follows one suite with a space and a non-ASCII letter in its name, since every URL in its
// descriptor has to be encoded: the space becomes %20 and the two UTF-8 bytes of the letter
// %C3%BC.
TEST(ServedContent, DescriptorPointsBackToTheServerAndNothingIsWrittenIntoTheFolder) {
  SuiteFolder folder;
  // Listed before the server starts, so files made at startup would show up in the last comparison
  // as well as those made by a request.
  const std::vector<std::string> before = test::ListFiles(folder.Path());
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());

  RawReply jad = test::Exchange(server.Port(), Get(server.Port(), "/sub/My%20Game%20%C3%BC.jad"));
  ASSERT_EQ(jad.Status(), 200) << jad.bytes;
  EXPECT_EQ(jad.Header("Content-Type"), "text/vnd.sun.j2me.app-descriptor; charset=utf-8");
  // Both sides count bytes, not characters, which matters once a descriptor holds UTF-8 text.
  EXPECT_EQ(jad.Header("Content-Length"), std::to_string(jad.Body().size()));
  const std::vector<std::string> lines = DescriptorLines(jad.Body());
  ASSERT_GE(lines.size(), 3u);
  const std::string size =
      std::to_string(test::ReadFile(folder / "sub/My Game \xC3\xBC.jar").size());
  // The server's own lines come first and in this order; the manifest's lines follow them
  // unchanged from its first line on.
  EXPECT_EQ(lines[0], "MIDlet-Jar-Size: " + size);
  EXPECT_EQ(lines[1], "MIDlet-Jar-URL: " + server.Url() + "/sub/My%20Game%20%C3%BC.jar");
  EXPECT_EQ(lines[2], "MIDlet-Install-Notify: " + server.Url() +
                          "/install-report/sub/My%20Game%20%C3%BC.jar");
  EXPECT_EQ(lines[3], "Manifest-Version: 1.0");

  // The JAR's URL is where the JAR is.
  RawReply jar = Curl("-o /dev/null -w '%{http_code} %{size_download}' " +
                      test::ShellQuote(lines[1].substr(16)));
  // The substr above drops "MIDlet-Jar-URL: ", which is 16 characters long. The headers and the
  // body both go to /dev/null, so curl prints only the status and the number of bytes it fetched.
  EXPECT_EQ(jar.bytes, "200 " + size);

  // A descriptor beside no JAR is not served, nor is the .jad beside a JAR as it stands.
  EXPECT_EQ(test::Exchange(server.Port(), Get(server.Port(), "/sub/Chess.jad")).Status(), 404);
  // Compared last, after the index, descriptor and JAR code has had its chance to write something.
  EXPECT_EQ(test::ListFiles(folder.Path()), before);
}

// Each row is a suite in one folder, served by one server. An added notify line would be wrong in
// a signed suite, and a second one would compete with the suite's own.
TEST(ServedContent, NotifyIsAddedOnlyToUnsignedSuitesWithoutOne) {
  test::TempDir dir;
  struct Row {
    const char* stem;
    std::string more;
    std::string notify;  // the notify line expected; empty for none
  };
  // "URL" stands for the server's address, which is known only once it runs. The signature
  // attribute in the manifest is enough to keep the line out of "signed". For "changed" the line
  // is expected although its .jad holds a signature, because that no longer fits the JAR.
  const Row rows[] = {
      {"plain", "", "MIDlet-Install-Notify: URL/install-report/plain.jar"},
      {"signed", "MIDlet-Jar-RSA-SHA1: c2lnbmF0dXJl\r\n", ""},
      {"own", "MIDlet-Install-Notify: http://example.org/n\r\n",
       "MIDlet-Install-Notify: http://example.org/n"},
      // Signed in the .jad beside it, by openssl below; then one whose JAR changed since.
      {"real", "", ""},
      {"changed", "", "MIDlet-Install-Notify: URL/install-report/changed.jar"},
  };
  // The JARs have to be complete before the signing below, since a signature covers the file's
  // exact bytes.
  for (const Row& row : rows)
    test::WriteFile(dir / (std::string(row.stem) + ".jar"),
                    test::SuiteJar(test::SuiteManifest(row.stem, row.more)));
  // A failing command is reported with its error output, but the test goes on with whatever it
  // printed.
  auto shell = [](const std::string& command) {
    test::CommandResult r = test::RunCommand(command);
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
    return r.out;
  };
  const std::string key = test::ShellQuote(dir / "key.pem"),
                    cert = test::ShellQuote(dir / "cert.pem");
  shell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Test -days 2 -keyout " + key +
        " -out " + cert + " 2>/dev/null");
  // -w0 keeps the base64 text on one line; a wrapped value would break the descriptor's one line
  // per attribute.
  const std::string certificate = shell("openssl x509 -in " + cert + " -outform DER | base64 -w0");
  for (const char* stem : {"real", "changed"}) {
    const std::string jar = test::ShellQuote(dir / (std::string(stem) + ".jar"));
    // The .jad holds only the certificate and the signature; the name, version and the rest come
    // from the manifest.
    test::WriteFile(dir / (std::string(stem) + ".jad"),
                    "MIDlet-Certificate-1-1: " + certificate + "\r\nMIDlet-Jar-RSA-SHA1: " +
                        shell("openssl dgst -sha1 -sign " + key + " " + jar + " | base64 -w0") +
                        "\r\n");
  }
  // One byte more after signing is enough to give the JAR another digest, so the signature in
  // changed.jad no longer matches.
  shell("printf x >> " + test::ShellQuote(dir / "changed.jar"));
  ServeProcess server({dir.Path()});
  ASSERT_TRUE(server.Started());
  for (const Row& row : rows) {
    RawReply jad =
        test::Exchange(server.Port(), Get(server.Port(), "/" + std::string(row.stem) + ".jad"));
    // Collects every notify line, not just the first, so a duplicate fails the comparison as
    // surely as a missing one.
    std::vector<std::string> notify;
    for (const std::string& line : DescriptorLines(jad.Body()))
      if (line.rfind("MIDlet-Install-Notify:", 0) == 0)
        notify.push_back(std::regex_replace(line, std::regex(server.Url()), "URL"));
    EXPECT_EQ(notify, row.notify.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{row.notify})
        << row.stem;
  }
}

// Sets a .jad beside its JAR and checks three things: what the served descriptor takes over from
// it, what happens when it cannot be read as one, and that both files stay untouched.
TEST(ServedContent, DescriptorCarriesWhatOnlyTheJadBesideTheJarHolds) {
  test::TempDir dir;
  test::WriteFile(dir / "game.jar", test::SuiteJar(test::SuiteManifest("Game")));
  const std::string old =
      "MIDlet-Name: Game\r\nMIDlet-Jar-URL: http://operator.example/dl/game.jar\r\n"
      "MIDlet-Jar-Size: 1\r\nGlu-Cheats-Enable: true\r\n"
      "MIDlet-Install-Notify: http://operator.example/notify\r\n";
  test::WriteFile(dir / "game.jad", old);
  // The content alone would not show a rewrite with the same text. A file replaced by renaming
  // gets a new inode, and one written in place a new modification time.
  struct stat before;
  ASSERT_EQ(stat((dir / "game.jad").c_str(), &before), 0);
  // A file in a descriptor's place that is no descriptor is left alone, and the suite says so.
  test::WriteFile(dir / "odd.jar", test::SuiteJar(test::SuiteManifest("Odd")));
  test::WriteFile(dir / "odd.jad", std::string("\x01\x02binary\r\n"));

  ServeProcess server({dir.Path()});
  ASSERT_TRUE(server.Started());
  std::vector<std::string> lines =
      DescriptorLines(test::Exchange(server.Port(), Get(server.Port(), "/game.jad")).Body());
  const std::string size = std::to_string(test::ReadFile(dir / "game.jar").size());
  // The URL and size from the .jad give way to the server's own, and MIDlet-Name is not repeated
  // because the manifest has it. The empty string is the blank line that ends the manifest. After
  // it comes what only the .jad holds, including its notify line, so the server adds none of its
  // own.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "MIDlet-Jar-Size: " + size,
                       "MIDlet-Jar-URL: " + server.Url() + "/game.jar",
                       "Manifest-Version: 1.0",
                       "MIDlet-Name: Game",
                       "MIDlet-Version: 1.0",
                       "MIDlet-Vendor: Velmaret Tests",
                       "MIDlet-1: Game, , Main",
                       "MicroEdition-Profile: MIDP-2.0",
                       "MicroEdition-Configuration: CLDC-1.1",
                       "",
                       "Glu-Cheats-Enable: true",
                       "MIDlet-Install-Notify: http://operator.example/notify",
                   }));

  // The JAR itself is readable here; it is the .jad next to it that keeps the descriptor from
  // being served.
  EXPECT_EQ(test::Exchange(server.Port(), Get(server.Port(), "/odd.jad")).Status(), 404);
  const std::string page = test::Exchange(server.Port(), Get(server.Port(), "/")).Body();
  EXPECT_NE(page.find("<li>odd.jar<br/>"), std::string::npos) << page;
  EXPECT_NE(page.find("will not install: odd.jad is not a descriptor"), std::string::npos) << page;

  // The descriptors beside the JARs are as they were.
  struct stat after;
  ASSERT_EQ(stat((dir / "game.jad").c_str(), &after), 0);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "game.jad")), old);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(test::ListFiles(dir.Path()),
            (std::vector<std::string>{"game.jad", "game.jar", "odd.jad", "odd.jar"}));
}

// The Host header is the client's word, and it ends up in URLs a phone will fetch from, so only
// values that name this server may be repeated there.
TEST(ServedContent, DescriptorAddressComesFromAHostThatNamesTheServerOrFromUrlBase) {
  SuiteFolder folder;
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());
  const std::string port = std::to_string(server.Port());
  struct Row {
    std::string host;
    std::string base;
  };
  // A loopback address or localhost with the right port is taken over, in lower case. Another name
  // falls back to the server's own URL, with or without the right port, and so does the right
  // address with port 1. The last row puts a path behind the port and a further header line after
  // that; neither may reach the descriptor.
  const Row rows[] = {
      {"127.0.0.1:" + port, server.Url()},
      {"localhost:" + port, "http://localhost:" + port},
      {"LOCALHOST:" + port, "http://localhost:" + port},
      {"evil.example", server.Url()},
      {"evil.example:" + port, server.Url()},
      {"127.0.0.1:1", server.Url()},
      {"127.0.0.1:" + port + "/x\r\nX-Injected: 1", server.Url()},
  };
  for (const Row& row : rows) {
    // Written out by hand because Get fills in a Host of its own.
    RawReply jad = test::Exchange(server.Port(), "GET /Chess.jad HTTP/1.1\r\nHost: " + row.host +
                                                     "\r\nConnection: close\r\n\r\n");
    // at() throws on a reply that is too short, so an error page fails the test and is not read
    // past its end.
    EXPECT_EQ(DescriptorLines(jad.Body()).at(1), "MIDlet-Jar-URL: " + row.base + "/Chess.jar")
        << row.host;
  }

  // With --url-base the given address is used although the Host header names the local one. Its
  // closing slash is not doubled when the path is added.
  ServeProcess proxied({"--url-base", "https://ota.example.org/games/", folder.Path()});
  ASSERT_TRUE(proxied.Started());
  // A suite the index declares unfit to install still has a descriptor at its address.
  std::vector<std::string> lines = DescriptorLines(
      test::Exchange(proxied.Port(), Get(proxied.Port(), "/sub/broken.jad")).Body());
  EXPECT_EQ(lines.at(1), "MIDlet-Jar-URL: https://ota.example.org/games/sub/broken.jar");
  EXPECT_EQ(lines.at(2),
            "MIDlet-Install-Notify: https://ota.example.org/games/install-report/sub/broken.jar");
}

// Covers the whole file, HEAD and byte ranges, which clients use to resume a download. The
// expected bytes are read from disk.
TEST(ServedContent, JarComesWholeInRangesAndForHead) {
  SuiteFolder folder;
  const std::string bytes = test::ToString(test::ReadFile(folder / "Chess.jar"));
  const std::string size = std::to_string(bytes.size());
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());

  RawReply whole = Curl(server.Url() + "/Chess.jar");
  EXPECT_EQ(whole.Status(), 200);
  EXPECT_EQ(whole.Header("Content-Type"), "application/java-archive");
  EXPECT_EQ(whole.Header("Content-Length"), size);
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
  EXPECT_TRUE(
      std::regex_match(whole.Header("Last-Modified"),
                       std::regex(R"([A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT)")))
      << whole.Header("Last-Modified");
  EXPECT_EQ(whole.Body(), bytes);

  // Exchange reads until the connection closes, so body bytes sent by mistake after the headers
  // would show in Body(). Content-Length must still give the size a GET would deliver.
  RawReply head = test::Exchange(
      server.Port(), "HEAD /Chess.jar HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.Status(), 200);
  EXPECT_EQ(head.Header("Content-Length"), size);
  EXPECT_EQ(head.Body(), "");
  EXPECT_EQ(test::Exchange(server.Port(),
                           "HEAD /Chess.jad HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .Body(),
            "");

  // Signed, for the subtractions below. The JAR has to be longer than ten bytes for the rows to
  // hold.
  const int64_t n = static_cast<int64_t>(bytes.size());
  struct Row {
    std::string range;
    int status;
    std::string contentRange;
    std::string body;
  };
  const Row rows[] = {
      {"bytes=0-9", 206, "bytes 0-9/" + size, bytes.substr(0, 10)},
      {"bytes=10-", 206, "bytes 10-" + std::to_string(n - 1) + "/" + size, bytes.substr(10)},
      {"bytes=-5", 206, "bytes " + std::to_string(n - 5) + "-" + std::to_string(n - 1) + "/" + size,
       bytes.substr(n - 5)},
      {"bytes=5-100000", 206, "bytes 5-" + std::to_string(n - 1) + "/" + size, bytes.substr(5)},
      {"bytes=" + size + "-", 416, "bytes */" + size, ""},
      {"bytes=0-1,5-6", 200, "", bytes},  // several ranges: the whole file
      {"lines=0-1", 200, "", bytes},
  };
  for (const Row& row : rows) {
    RawReply r = test::Exchange(server.Port(),
                                Get(server.Port(), "/Chess.jar", "Range: " + row.range + "\r\n"));
    EXPECT_EQ(r.Status(), row.status) << row.range;
    EXPECT_EQ(r.Header("Content-Range"), row.contentRange) << row.range;
    // For 416 only the status and Content-Range are fixed, not the text that comes with them.
    if (row.status != 416) {
      EXPECT_EQ(r.Body(), row.body) << row.range;
    }
  }
}

// Posts one ordinary report and one with control characters, then reads the log lines from the
// server's standard output.
TEST(ServedContent, InstallReportIsLoggedAsOneLineAndAnswered) {
  SuiteFolder folder;
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());
  const std::string url = server.Url() + "/install-report/sub/My%20Game%20%C3%BC.jar";
  // -d makes this a POST with the status line as its body, as a device reports the result of an
  // installation.
  EXPECT_EQ(Curl("-d '900 Success' " + test::ShellQuote(url)).Status(), 200);
  // A hostile status cannot add a line, and a report for a suite that is gone still counts.
  EXPECT_EQ(
      test::RunCommand("printf '906 Invalid Descriptor\\033[2J\\nsecond' | curl -s -o /dev/null "
                       "-w '%{http_code}' --max-time 10 --data-binary @- " +
                       server.Url() + "/install-report/gone.jar")
          .out,
      "200");
  // Output arrives on its own time, so this waits up to five seconds for both lines. The exact
  // count below then shows that the second report's line break did not start a third line.
  std::vector<std::string> lines = server.Lines(2, 5000);
  ASSERT_EQ(lines.size(), 2u);
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d 127\.0\.0\.1 )";
  // The log gives the suite's name from its manifest, not the file's path.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "My Game 1\\.0: 900 Success")))
      << lines[0];
  // printf turned \033 into a real escape byte, and --data-binary kept the line break that -d
  // would strip from input. The log shows the byte as the four characters \x1b and leaves out what
  // followed the break. With no such JAR to take a name from, the path is logged.
  EXPECT_TRUE(std::regex_match(lines[1],
                               std::regex(stamp + R"(gone\.jar: 906 Invalid Descriptor\\x1b\[2J)")))
      << lines[1];
}

TEST(ServedContent, EverythingElseIsNotFoundAndNamesNothing) {
  SuiteFolder folder;
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());
  // The lengths of 15 keep the zero byte and the four characters after it: ten before it, the
  // zero, four after. Without a length the string would end at the zero and ask for a plain path.
  const std::string targets[] = {
      "/notes.txt",
      "/.hidden/h.jar",
      "/.h.jar",
      "/.hidden/",
      "/away.jar",  // a link to a JAR outside
      "/away.jad",
      "/awaydir/o.jar",  // through a link to a folder outside
      "/sub/",           // folder listings
      "/sub",
      "/../outside/o.jar",
      "/sub/../../outside/o.jar",
      "/%2e%2e/outside/o.jar",
      "/%2E%2E%2Foutside%2Fo.jar",
      "/sub%2f..%2f..%2foutside%2fo.jar",
      "/./Chess.jar",
      "//Chess.jar",
      "/sub/Chess.jad",  // a descriptor beside no JAR
      "/Chess.jar%00.txt",
      "/notes.txt%00.jar",
      std::string("/notes.txt\0.jar", 15),
      std::string("/Chess.jar\0.txt", 15),
      "/Chess.jar%",
      "/Chess.jar%zz",
      "/install-report",
      "/install-report/Chess.jar",  // reports come by POST
      "*",
  };
  // Sent raw, because curl would resolve "/../" in a path itself before sending it.
  for (const std::string& target : targets) {
    RawReply r = test::Exchange(server.Port(), Get(server.Port(), target));
    EXPECT_EQ(r.Status(), 404) << target;
    // One fixed text for every target, so the answer does not tell a file that exists but is
    // withheld from one that is not there.
    EXPECT_EQ(r.Body(), "Not found\n") << target;
  }
}

// Each refused method must come with an Allow header listing those that work at that address.
TEST(ServedContent, OtherMethodsAreNotAllowed) {
  SuiteFolder folder;
  ServeProcess server({folder.Path()});
  ASSERT_TRUE(server.Started());
  struct Row {
    const char* method;
    const char* target;
    const char* allow;
  };
  // POST is allowed only under /install-report/. OPTIONS on /notes.txt gets 405 although GET there
  // gets 404, so this answer does not reveal whether the file exists either.
  const Row rows[] = {
      {"DELETE", "/Chess.jar", "GET, HEAD"},
      {"PUT", "/new.jar", "GET, HEAD"},
      {"POST", "/", "GET, HEAD"},
      {"POST", "/Chess.jad", "GET, HEAD"},
      {"OPTIONS", "/notes.txt", "GET, HEAD"},
      {"PUT", "/install-report/Chess.jar", "GET, HEAD, POST"},
  };
  for (const Row& row : rows) {
    // A Content-Length of 0 tells the server that no body follows, so it has nothing to wait for
    // with PUT and POST.
    RawReply r = test::Exchange(server.Port(), std::string(row.method) + " " + row.target +
                                                   " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
                                                   "Connection: close\r\n\r\n");
    EXPECT_EQ(r.Status(), 405) << row.method << " " << row.target;
    EXPECT_EQ(r.Header("Allow"), row.allow) << row.method << " " << row.target;
  }
  // The refusal must also have had no effect on disk.
  EXPECT_FALSE(test::PathExists(folder / "new.jar"));
}

}  // namespace
}  // namespace velmaret
