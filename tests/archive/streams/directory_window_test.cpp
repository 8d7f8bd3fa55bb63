#include "archive/streams/directory_window.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

// Counts the reads that reach the source.
class CountingStream : public TMemoryStream32 {
 public:
  using TMemoryStream32::TMemoryStream32;
  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    return TMemoryStream32::Read(buffer, count);
  }
  int reads = 0;
};

TEST(DirectoryWindowTest, HandsOutRecordsInPlaceAndReadsTheSourceOnlyWhenItMust) {
  test::Bytes data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  CountingStream source(data);
  TDirectoryWindow window(source);
  int64_t available = 0;

  const uint8_t* p = window.View(100, 46, available);
  EXPECT_EQ(available, 65536);
  EXPECT_EQ(p[0], data[100]);
  p = window.View(65000, 600, available);  // inside the window
  EXPECT_EQ(p[599], data[65599]);
  EXPECT_EQ(source.reads, 1);

  p = window.View(65620, 46, available);  // runs past the window's end: read again from there
  EXPECT_EQ(source.reads, 2);
  EXPECT_EQ(p[45], data[65665]);
  p = window.View(10, 150000, available);  // larger than the window
  EXPECT_EQ(available, 150000);
  EXPECT_EQ(p[149999], data[150009]);

  p = window.View(199990, 46, available);  // the end of the source
  EXPECT_EQ(available, 10);
  EXPECT_EQ(p[9], data[199999]);
  const int reads = source.reads;
  window.View(199995, 46, available);  // the window already ends where the source does
  EXPECT_EQ(available, 5);
  EXPECT_EQ(source.reads, reads);
  window.View(200000, 46, available);
  EXPECT_EQ(available, 0);
  window.View(-1, 46, available);
  EXPECT_EQ(available, 0);
}

}  // namespace
}  // namespace velmaret
