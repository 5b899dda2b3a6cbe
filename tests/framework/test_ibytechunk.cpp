/*
 * Checks a growable byte buffer whose writes append and whose reads take a position and return the
 * next one. A failed read returns -1 and leaves its target alone, and passing that -1 on makes
 * later reads fail, so a chain of reads needs one check at its end. Writes return the total size,
 * which stays unchanged when the input is refused.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "IByteChunk.h"

using iplug::IByteChunk;

TEST(IByteChunk, PutAppendsLittleEndianAndGetReadsBack)
{
  IByteChunk c;
  const int32_t i = 0x01020304;
  const double d = -2.5;
  const uint8_t b = 7;
  EXPECT_EQ(c.Put(&i), 4);
  // Values are packed without padding: 4 + 1 + 8 gives 13.
  EXPECT_EQ(c.Put(&b), 5);
  EXPECT_EQ(c.Put(&d), 13);
  ASSERT_EQ(c.Size(), 13);
  const uint8_t expect[4] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(c.GetData(), expect, 4), 0);

  int32_t i2 = 0;
  uint8_t b2 = 0;
  double d2 = 0;
  int pos = c.Get(&i2, 0);
  pos = c.Get(&b2, pos);
  pos = c.Get(&d2, pos);
  EXPECT_EQ(pos, 13);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(d2, d);
}

TEST(IByteChunk, AShortReadFailsAndEveryLaterReadFailsToo)
{
  IByteChunk c;
  const int32_t a = 11;
  const uint16_t half = 5;
  c.Put(&a);
  c.Put(&half); // 6 bytes: an int32 does not fit at 4

  int32_t x = 99, y = 99;
  int pos = c.Get(&x, 0);
  EXPECT_EQ(pos, 4);
  pos = c.Get(&y, pos);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(y, 99); // untouched
  uint8_t z = 42;
  EXPECT_EQ(c.Get(&z, pos), -1); // a read at -1 fails even though a byte would fit at 4
  EXPECT_EQ(z, 42);
  // Six is the end of the data, so nothing is left there, while position 5 still holds the last
  // byte.
  EXPECT_EQ(c.Get(&z, 6), -1);
  EXPECT_EQ(c.Get(&z, 5), 6);
}

TEST(IByteChunk, HugeOrNegativeCountsNeverReadOutOfBounds)
{
  IByteChunk c;
  c.Resize(16);
  char buf[16];
  EXPECT_EQ(c.GetBytes(buf, INT_MAX, 8), -1);
  // Adding 4 to INT_MAX - 2 overflows an int, so the bounds check cannot rely on a plain sum.
  EXPECT_EQ(c.GetBytes(buf, 4, INT_MAX - 2), -1);
  EXPECT_EQ(c.GetBytes(buf, -1, 0), -1);
  EXPECT_EQ(c.GetBytes(buf, 0, 16), 16);
  EXPECT_EQ(c.GetBytes(nullptr, 4, 0), -1);
  EXPECT_EQ(c.PutBytes(nullptr, 4), 16);
  EXPECT_EQ(c.PutBytes(buf, -3), 16);
}

TEST(IByteChunk, StringsCarryTheirLengthAndBadLengthsFail)
{
  IByteChunk c;
  c.PutStr("Init");
  c.PutStr(nullptr);
  WDL_String s("old");
  int pos = c.GetStr(s, 0);
  // Four bytes of length plus four characters make 8. The null string is stored as length 0 and
  // takes only 4 more.
  EXPECT_EQ(pos, 8);
  EXPECT_STREQ(s.Get(), "Init");
  EXPECT_EQ(c.GetStr(s, pos), 12);
  EXPECT_STREQ(s.Get(), "");

  for (int32_t bad : {-5, 1000})
  {
    IByteChunk b;
    b.Put(&bad);
    b.PutBytes("abc", 3);
    WDL_String t("kept");
    EXPECT_EQ(b.GetStr(t, 0), -1);
    EXPECT_STREQ(t.Get(), "kept");
  }
}

TEST(IByteChunk, PutChunkResizeClearAndCompare)
{
  IByteChunk a, b;
  const int32_t v = 3;
  a.Put(&v);
  b.PutChunk(&a);
  EXPECT_TRUE(a.IsEqual(b));
  // Appending a chunk to itself is delicate because growing may move the bytes being copied.
  b.PutChunk(&b);
  EXPECT_EQ(b.Size(), 8);
  b.Resize(2);
  EXPECT_EQ(b.Size(), 2);
  b.Clear();
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.GetData(), nullptr);
}
