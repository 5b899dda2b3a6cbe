// Labels as outlines: text set from the font file alone, robust to any bytes it is given; numbers written so that
// the files are reproducible.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "OutlineFont.h"
#include "SvgDocument.h"

using namespace norvo::svggen;

// Strings are laid out with OutlineFont, and the advance, ink box and path that come back are
// compared with each other, so few expected values depend on the particular font. Bad input, be it
// broken UTF-8, an unusable size or a missing font file, has to give a defined result instead of a
// failure. The last test covers the number and colour text.
TEST(OutlineText, SetsTextFromTheFontWithoutKerningOrHinting)
{
  const OutlineFont font(NORVO_SVGGEN_LABEL_FONT);
  ASSERT_TRUE(font.IsValid());
  const double cap = font.CapHeight(10.0);
  EXPECT_GT(cap, 6.0);
  EXPECT_LT(cap, 8.0);
  EXPECT_NEAR(font.CapHeight(20.0), 2.0 * cap, 1e-9) << "outlines scale exactly";

  // A and V are a pair that kerning normally draws together, so an advance equal to the plain sum
  // shows that no pair adjustment is made.
  const TextOutline a = font.Layout("A", 12.0, 0.0, 0.0), v = font.Layout("V", 12.0, 0.0, 0.0);
  const TextOutline av = font.Layout("AV", 12.0, 0.0, 0.0);
  EXPECT_NEAR(av.advance, a.advance + v.advance, 1e-9);
  // Placed text is the same shape moved: ink box follows the pen and the baseline.
  const TextOutline moved = font.Layout("AV", 12.0, 5.0, 20.0);
  EXPECT_NEAR(moved.ink.l, av.ink.l + 5.0, 1e-9);
  EXPECT_NEAR(moved.ink.b, av.ink.b + 20.0, 1e-9);
  // y grows downwards, so the top of a capital is the baseline minus the cap height.
  EXPECT_NEAR(moved.ink.t, 20.0 - font.CapHeight(12.0), 0.05) << "capitals stand on the baseline";
  EXPECT_FALSE(av.path.empty());
  EXPECT_EQ(av.path.front(), 'M');
  EXPECT_EQ(av.path.back(), 'Z');

  EXPECT_TRUE(font.Layout("", 12.0, 0, 0).path.empty());
  EXPECT_TRUE(font.Layout(" ", 12.0, 0, 0).path.empty());
  EXPECT_GT(font.Layout(" ", 12.0, 0, 0).advance, 0.0);
  EXPECT_TRUE(font.Layout("A", 0.0, 0, 0).path.empty());
  EXPECT_TRUE(font.Layout("A", std::numeric_limits<double>::quiet_NaN(), 0, 0).path.empty());
}

TEST(OutlineText, ReadsUtf8OneCharacterAtATimeAndSurvivesBrokenBytes)
{
  const OutlineFont font(NORVO_SVGGEN_LABEL_FONT);
  ASSERT_TRUE(font.IsValid());
  const double e = font.Layout("e", 12.0, 0, 0).advance;
  const double eAcute = font.Layout("\xC3\xA9", 12.0, 0, 0).advance; // U+00E9, two bytes, one glyph
  EXPECT_NEAR(eAcute, e, 0.5);
  // Measured from the font itself, so the cases below hold whatever width its replacement glyph
  // has.
  const double missing = font.Layout("\xEF\xBF\xBD", 12.0, 0, 0).advance; // U+FFFD
  // Each broken sequence stands for one replacement character; none reads past the end.
  struct Case
  {
    const char* bytes;
    int replacements;
  };
  // The count goes by byte here: the cut-off E2 82 gives two and F0 9F 98 three. In the last case
  // C3 gives one, and the bracket after it is still set as itself, which adds its own advance.
  for (const Case& c : {Case{"\xFF", 1}, Case{"\xE2\x82", 2}, Case{"\xC3", 1}, Case{"\xF0\x9F\x98", 3},
                        Case{"\xC3(", 1}})
  {
    const std::string s = c.bytes;
    const double plain = s.back() == '(' ? font.Layout("(", 12.0, 0, 0).advance : 0.0;
    EXPECT_NEAR(font.Layout(s, 12.0, 0, 0).advance, c.replacements * missing + plain, 1e-9) << s.size();
  }
}

TEST(OutlineText, AMissingFontIsInvalidAndSetsNothing)
{
  const OutlineFont font("/nonexistent/font.ttf");
  EXPECT_FALSE(font.IsValid());
  EXPECT_TRUE(font.Layout("MPE", 12.0, 0, 0).path.empty());
  EXPECT_EQ(font.CapHeight(12.0), 0.0);
}

TEST(OutlineText, NumbersAreShortAndStable)
{
  const struct
  {
    double v;
    const char* text;
  } cases[] = {{0.0, "0"},      {-0.0004, "0"},     {0.0004, "0"},  {1.5, "1.5"},
               {2.0, "2"},      {-3.14159, "-3.142"}, {26.0, "26"}, {0.1 + 0.2, "0.3"},
               {std::numeric_limits<double>::quiet_NaN(), "0"}, {std::numeric_limits<double>::infinity(), "0"}};
  // Three decimals at most, without trailing zeros: -3.14159 becomes -3.142. A value that rounds
  // to zero loses its minus sign, and one that is not finite is written as 0.
  for (const auto& c : cases) EXPECT_EQ(Num(c.v), c.text) << c.v;
  EXPECT_EQ((Rgba{138, 217, 255}.Hex()), "#8ad9ff");
  const Rgba half = Rgba{255, 255, 255}.Over({0, 0, 0}, 0.5);
  // Half of 255 is 127.5, which has to round up and not be cut to 127.
  EXPECT_EQ(half.r, 128);
}
