/*
 * Pins down the behaviour of the WDL string, pointer list, typed buffer and mutex that callers
 * rely on at the edges: length limits, null and out-of-range arguments, ownership and locking. The
 * string tests put weight on arguments that point into the string's own buffer, which an edit may
 * move or overwrite while it is still being read. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "WDL_Mutex.h"
#include "WDL_PtrList.h"
#include "WDL_String.h"
#include "WDL_TypedBuf.h"

TEST(WDLString, SetAndAppendHonourMaxLen)
{
  WDL_String s;
  EXPECT_STREQ(s.Get(), "");
  // The limit counts characters without the terminator.
  s.Set("abcdef", 3);
  EXPECT_STREQ(s.Get(), "abc");
  s.Append("xyz", 2);
  EXPECT_STREQ(s.Get(), "abcxy");
  // Appending null only has to be harmless here; it is the null Set that follows which empties the
  // text.
  s.Append(nullptr);
  s.Set(nullptr);
  EXPECT_STREQ(s.Get(), "");
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WDLString, FormattedOutputIsCutToMaxLen)
{
  WDL_String s;
  s.SetFormatted(16, "%i/%i", 70, 30);
  EXPECT_STREQ(s.Get(), "70/30");
  s.SetFormatted(4, "%s", "overlong text");
  EXPECT_STREQ(s.Get(), "over");
  EXPECT_EQ(s.GetLength(), 4);
  // The limit applies to the added part alone: "123456" is cut to "123" and the four characters
  // already there stay.
  s.AppendFormatted(3, "%d", 123456);
  EXPECT_STREQ(s.Get(), "over123");
  s.SetFormatted(0, "%s", "x");
  EXPECT_STREQ(s.Get(), "");
  const std::string big(5000, 'q');
  s.SetFormatted(2048, "%s/%s", big.c_str(), "tail");
  EXPECT_EQ(s.GetLength(), 2048);
}

TEST(WDLString, FormatsItsOwnTextIntoItself)
{
  WDL_String s("abc");
  // Both arguments point at the text being replaced, so the output must be complete before the old
  // text is overwritten.
  s.SetFormatted(64, "%s-%s", s.Get(), s.Get());
  EXPECT_STREQ(s.Get(), "abc-abc");
  // Long enough that appending moves the text to a larger buffer while it is being read.
  const std::string longText(300, 'z');
  s.Set(longText.c_str());
  // The result has 300 + 300 + 1 + 300 = 901 characters, well under the limit, so nothing is cut.
  s.AppendFormatted(4096, "%s|%s", s.Get(), s.Get());
  EXPECT_EQ(std::string(s.Get()), longText + longText + "|" + longText);
}

TEST(WDLString, AppendFromOwnBufferAndPathParts)
{
  WDL_String s("/a/b/name.preset");
  s.Append(s.Get());
  EXPECT_STREQ(s.Get(), "/a/b/name.preset/a/b/name.preset");
  s.Set("/a/b/name.preset");
  EXPECT_STREQ(s.get_filepart(), "name.preset");
  EXPECT_STREQ(s.get_fileext(), ".preset");
  s.remove_fileext();
  EXPECT_STREQ(s.Get(), "/a/b/name");
  // Passing true keeps the slash in front of the removed name.
  s.remove_filepart(true);
  EXPECT_STREQ(s.Get(), "/a/b/");
  s.remove_trailing_dirchars();
  EXPECT_STREQ(s.Get(), "/a/b");
  WDL_String dotDir("/x.y/file");
  // The dot belongs to a folder name, so it starts no extension.
  EXPECT_STREQ(dotDir.get_fileext(), "");
  // Setting from a pointer into its own text.
  WDL_String self("/presets/Bass/Deep.preset");
  self.Set(self.get_filepart());
  EXPECT_STREQ(self.Get(), "Deep.preset");
  // The source is ".preset" inside the same text, and the limit of 2 takes ".p" from it.
  self.Insert(self.Get() + 4, 0, 2);
  EXPECT_STREQ(self.Get(), ".pDeep.preset");
  self.DeleteSub(0, 2);
  // The range covers positions -3 to 0, so only the "D" is removed.
  self.DeleteSub(-3, 4);
  EXPECT_STREQ(self.Get(), "eep.preset"); // only the part inside the text goes
}

TEST(WDLString, SetLenGivesAWritableBuffer)
{
  WDL_String s;
  s.SetLen(8);
  std::strcpy(s.Get(), "abc");
  // The length follows the terminator that strcpy wrote, not the 8 set before.
  EXPECT_EQ(s.GetLength(), 3);
  s.Append("d");
  EXPECT_STREQ(s.Get(), "abcd");
}

TEST(WDLPtrList, AddInsertGetDelete)
{
  // Keeps alive equal to the number of living objects, which shows whether the list deleted an
  // object or merely dropped its pointer.
  struct Counted
  {
    explicit Counted(int* c) : count(c) { ++*count; }
    ~Counted() { --*count; }
    int* count;
  };
  int alive = 0;
  WDL_PtrList<Counted> list;
  Counted* a = list.Add(new Counted(&alive));
  Counted* b = list.Insert(0, new Counted(&alive));
  Counted* c = list.Insert(99, new Counted(&alive)); // clamped to the end
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list.Get(0), b);
  EXPECT_EQ(list.Get(1), a);
  EXPECT_EQ(list.Get(2), c);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Find(c), 2);
  list.Delete(1, true);
  EXPECT_EQ(alive, 2);
  list.Delete(7, true); // out of range: nothing
  EXPECT_EQ(list.GetSize(), 2);
  // Passing false hands b back to the test, which therefore deletes it itself. Only c is left for
  // Empty(true).
  list.Delete(0, false);
  EXPECT_EQ(alive, 2);
  delete b;
  list.Empty(true);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(WDLTypedBuf, ResizeZeroesNewElements)
{
  WDL_TypedBuf<float> buf;
  EXPECT_EQ(buf.Get(), nullptr);
  float* p = buf.Resize(4);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], 0.0f);
  // A negative size counts as zero.
  buf.Resize(-3);
  EXPECT_EQ(buf.GetSize(), 0);
  WDL_HeapBuf heap;
  heap.Resize(10);
  EXPECT_EQ(heap.GetSize(), 10);
}

TEST(WDLMutex, IsRecursiveAndExcludesOtherThreads)
{
  WDL_Mutex m;
  {
    WDL_MutexLock outer(&m);
    WDL_MutexLock inner(&m); // the owner may enter again
    // Starts as true so that the check below fails unless the thread really ran and was refused.
    // The attempt needs its own thread because the owner would be let in again.
    bool otherGotIt = true;
    std::thread other([&] {
      otherGotIt = m.TryEnter();
      if (otherGotIt) m.Leave();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
  }
  // Both locks have been left by now, so another thread must get in.
  bool free = false;
  std::thread other([&] {
    free = m.TryEnter();
    if (free) m.Leave();
  });
  other.join();
  EXPECT_TRUE(free);
  // A lock over a null mutex is allowed and does nothing.
  WDL_MutexLock none(nullptr);
}
