/*
 * Checks the platform helpers for paths, ASCII case, the OEM code page, DOS times and large memory
 * blocks. Most expected values are literals, but the time zone test takes mktime as its reference.
 * The locale variables and TZ belong to the whole process, so the tests that set them also put the
 * old values back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos_time.h"
#include "platform/large_allocator.h"
#include "platform/oem_codepage.h"
#include "platform/paths.h"

namespace velmaret {
namespace {

TEST(Paths, NamesAndExtensionsAfterTheLastSlash) {
  EXPECT_EQ(ExtractFilePath("/a/b.jar"), "/a/");
  EXPECT_EQ(ExtractFilePath("b.jar"), "");
  EXPECT_EQ(ExtractFileName("/a/b.jar"), "b.jar");
  EXPECT_EQ(ExtractFileExt("/a/b.jar.bak"), ".bak");
  EXPECT_EQ(ExtractFileExt("/x.jar/b"), "");          // a dot in a folder name is no extension
  EXPECT_EQ(ExtractFileExt("C:\\x\\b.jar"), ".jar");  // "\" and ":" are ordinary characters
  // Unlike ExtractFilePath this drops the slash at the end, except for the root, where nothing
  // would be left.
  EXPECT_EQ(ExtractFileDir("/a/b.jar"), "/a");
  EXPECT_EQ(ExtractFileDir("/b.jar"), "/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(Paths, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(AsciiLower("A.JAR"), "a.jar");
  EXPECT_EQ(AsciiUpper("\xc3\xa9z"), "\xc3\xa9Z");  // bytes above 0x7F are untouched
  EXPECT_TRUE(SameTextAscii("Meta-Inf/Manifest.MF", "META-INF/MANIFEST.MF"));
  EXPECT_FALSE(SameTextAscii("a", "ab"));
}

// Sets or removes an environment variable for the lifetime of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old text is copied first, as setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvVar() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the literals used here do.
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one that was set to an empty text, so the destructor
  // restores the right state.
  bool had_ = false;
};

TEST(OemCodePage, ChosenByTheFirstLocaleVariableThatIsSet) {
  struct Case {
    // A null pointer means that the variable is removed for the row.
    const char *all, *ctype, *lang, *page;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "CP437"},
      {nullptr, nullptr, "ru_RU.UTF-8", "CP866"},
      {nullptr, nullptr, "ru", "CP866"},
      {nullptr, nullptr, "rue_UA", "CP437"},  // another language that starts with "ru"
      {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "CP437"},
      {"ru_RU.KOI8-R", "en_US.UTF-8", nullptr, "CP866"},
      {"", "ru_RU", nullptr, "CP866"},  // an empty variable counts as not set
  };
  for (const Case& c : cases) {
    // All three are set or removed for each row, so the locale of the machine cannot decide the
    // result. They are listed by rank: with LC_CTYPE en_US and LANG ru_RU the page is CP437,
    // because LC_CTYPE comes first.
    EnvVar all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
    EXPECT_STREQ(OemCodePage(), c.page) << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-")
                                        << " " << (c.lang ? c.lang : "-");
  }
}

TEST(OemCodePage, ConvertsToUtf8) {
  EnvVar all("LC_ALL", "C");
  EXPECT_EQ(OemToUtf8("plain.txt"), "plain.txt");
  EXPECT_EQ(OemToUtf8("\x82t\x82"), "\xc3\xa9t\xc3\xa9");  // CP437 é
  // Set on top of the first LC_ALL. Objects are destroyed in reverse order, so this one puts "C"
  // back, and then the first restores the value from before the test.
  EnvVar ru("LC_ALL", "ru_RU.UTF-8");
  EXPECT_EQ(OemToUtf8("\x8f\xe0\xa8\xa2\xa5\xe2"),
            "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");  // CP866 "Привет"
}

TEST(DosTime, LocalTimeBothWays) {
  // 2021-05-03 04:03:58: seconds are stored halved.
  const uint32_t dos = (41u << 25) | (5u << 21) | (3u << 16) | (4u << 11) | (3u << 5) | 29u;
  time_t when = 0;
  ASSERT_TRUE(DosDateTimeToTime(dos, when));
  tm parts{};
  localtime_r(&when, &parts);
  EXPECT_EQ(parts.tm_year + 1900, 2021);
  EXPECT_EQ(parts.tm_mon + 1, 5);
  EXPECT_EQ(parts.tm_mday, 3);
  EXPECT_EQ(parts.tm_hour, 4);
  EXPECT_EQ(parts.tm_min, 3);
  EXPECT_EQ(parts.tm_sec, 58);
  EXPECT_EQ(TimeToDosDateTime(when), dos);
  // 59 / 2 is 29 in whole numbers, the same field value as for 58.
  EXPECT_EQ(TimeToDosDateTime(when + 1), dos);  // odd seconds round down
  EXPECT_FALSE(DosDateTimeToTime((41u << 25) | (13u << 21) | (1u << 16), when));  // month 13
  EXPECT_FALSE(DosDateTimeToTime(0, when));                                       // day 0
  EXPECT_EQ(TimeToDosDateTime(0), (1u << 21) | (1u << 16));  // before 1980: 1980-01-01
}

// Every date gives what mktime gives, in zones with summer time and odd offsets, at the local
// times a change skips or repeats and around them, and a new zone counts from the next run on.
TEST(DosTime, TakesLocalTimeAsMktimeDoes) {
  const char* const saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  // Packs a date without checking it, so that days such as February 31 can be tried. The year must
  // lie between 1980 and 2107 to fit its 7 bits.
  auto dos = [](int y, int mo, int d, int h, int mi, int s) {
    return (static_cast<uint32_t>(y - 1980) << 25) | (static_cast<uint32_t>(mo) << 21) |
           (static_cast<uint32_t>(d) << 16) | (static_cast<uint32_t>(h) << 11) |
           (static_cast<uint32_t>(mi) << 5) | static_cast<uint32_t>(s / 2);
  };
  // On 2021-03-28 Berlin has no 02:30, and on 2021-10-31 it has that time twice. Lord Howe moves
  // its clocks by just half an hour, which repeats 01:45 on April 4 and skips 02:15 on October 3.
  // February 31 must run over into March, as it does in mktime. The last row holds the end of the
  // DOS range and a time around the limit of a signed 32-bit time_t.
  const uint32_t dates[] = {
      dos(2021, 3, 28, 1, 59, 58), dos(2021, 3, 28, 2, 30, 0),    dos(2021, 3, 28, 3, 0, 0),
      dos(2021, 10, 31, 2, 30, 0), dos(2021, 10, 31, 3, 0, 0),    dos(2021, 10, 30, 2, 30, 0),
      dos(2021, 4, 4, 1, 45, 0),   dos(2021, 10, 3, 2, 15, 0),    dos(2021, 2, 31, 12, 0, 0),
      dos(1980, 1, 1, 0, 0, 0),    dos(2107, 12, 31, 23, 59, 58), dos(2038, 1, 19, 3, 14, 8)};
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns", "UTC"}) {
    setenv("TZ", zone, 1);
    // Needed after each change of TZ, so that the conversion takes up the new zone; mktime looks
    // at TZ by itself.
    RenewTimeZone();
    for (uint32_t d : dates) {
      time_t ours = 0;
      ASSERT_TRUE(DosDateTimeToTime(d, ours)) << zone << " " << std::hex << d;
      // Built anew for each date, since mktime rewrites the fields it is given.
      tm parts{};
      parts.tm_sec = static_cast<int>(d & 0x1F) * 2;
      parts.tm_min = static_cast<int>((d >> 5) & 0x3F);
      parts.tm_hour = static_cast<int>((d >> 11) & 0x1F);
      parts.tm_mday = static_cast<int>((d >> 16) & 0x1F);
      parts.tm_mon = static_cast<int>((d >> 21) & 0x0F) - 1;
      // tm counts years from 1900 and DOS from 1980, hence the 80; tm months start at 0, hence the
      // 1 taken off above.
      parts.tm_year = static_cast<int>(d >> 25) + 80;
      // Lets mktime find out whether summer time applies; a fixed 0 or 1 could put the result off
      // by the length of the shift.
      parts.tm_isdst = -1;
      EXPECT_EQ(ours, mktime(&parts)) << zone << " " << std::hex << d;
    }
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  RenewTimeZone();
}

TEST(LargeAllocator, GivesWholeWritableBlocksAndLargeOnesOnHugePageBounds) {
  // The sizes lie around 2 MiB: one byte less, exactly that, and one above it that is no multiple.
  // Only from 2 MiB on is the alignment checked.
  for (size_t bytes :
       {size_t{1}, size_t{4096}, (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{5} << 20) + 3}) {
    auto* block = static_cast<unsigned char*>(AllocateLarge(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    if (bytes >= (size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2u << 20), 0u);
    }
    block[0] = 1;
    // Writing the first and the last byte shows that the block reaches its full length; for a size
    // of 1 both are the same byte.
    block[bytes - 1] = 2;
    // Takes the same byte count that the block was allocated with.
    FreeLarge(block, bytes);
  }
  // A list that grows past the large size keeps what it holds.
  std::vector<uint64_t, TLargeAllocator<uint64_t>> list;
  // 600000 values of 8 bytes are 4.8 million bytes, so the growing list moves from small blocks to
  // large ones on the way, and its contents must survive each move.
  for (uint64_t i = 0; i < 600000; ++i) list.push_back(i * 3);
  for (uint64_t i = 0; i < 600000; i += 4999) ASSERT_EQ(list[i], i * 3);
}

}  // namespace
}  // namespace velmaret
