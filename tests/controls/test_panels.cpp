// The frame label, the text action, the read-out box (preset-name fitting, the lines, the read-out on hover) and the
// waveform panel drawing the patch's preview.

#include <cmath>
#include <cstring>

#include "UTF8.h"
#include "_Shared/Controls/IFloatValueMouseDragControl.h"
#include "_Shared/Controls/IFrameLabelControl.h"
#include "_Shared/Controls/IParamDisplayControl.h"
#include "_Shared/Controls/ITWSVGSwitchControl.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "controls/IWaveformPanelControl.h"
#include "dsp/WaveTableOsc.h"
#include "dsp/Waveform.h"
#include "model/GlobalParams.h"
#include "support/WidgetTestSupport.h"

using namespace widgettest;

namespace {

// Checks four display widgets by drawing them headless and comparing sampled pixels with expected
// colours, and by sending clicks and hovers. Positions are worked out from each widget's
// rectangle, so a changed rectangle also moves the sample points. PanelsFixture covers the frame
// label, the text action and the read-out box, whose lines the tests or a widget's callback fill.
// WaveformPanelFixture covers the waveform panel, fed either with a plain sample array or with a
// Waveform that it reads again at each draw.
const IColor kPanel(255, 75, 75, 75);
const IColor kFrame(255, 15, 15, 15);
const IColor kFrameBg(255, 50, 50, 50);
const IColor kLabelBg(255, 20, 20, 20);
const IColor kLabelFg(255, 221, 221, 221);
const IColor kValueBg(255, 25, 25, 25);
const IColor kValueFg(255, 138, 217, 255);
const IColor kWavePanel(255, 30, 30, 30);
// The alpha of 70 makes the raster translucent, so tests must expect the blend from RasterOnPanel,
// not this colour.
const IColor kRaster(70, 102, 102, 102);

IText Condensed(float size, EAlign align = EAlign::Near)
{
  return IText(size, kLabelFg, "RobotoCondensed-Light", align, EVAlign::Middle, 0.f, kLabelBg, kLabelFg);
}
const IText kDisplayValue(30.f, kValueFg, "Roboto-Regular", EAlign::Near, EVAlign::Middle, 0.f, kValueBg, kValueFg);

struct PanelsFixture : ::testing::Test
{
  // Declared before the graphics context, which is built from it and must go first on destruction.
  WidgetDelegate dlg;
  IGraphicsHeadless g{dlg, 300, 140, 60, 1.f};

  void SetUp() override
  {
    LoadFonts(g);
    g.AttachPanelBackground(kPanel);
  }

  /** The read-out box of the editor (277 x 117) at (10, 10). */
  IParamDisplayControl* MakeReadOut()
  {
    return Attach(g, new IParamDisplayControl(IRECT(10, 10, 287, 127), Condensed(30), Condensed(16), Condensed(24),
                                              kDisplayValue, kFrame, kFrameBg));
  }
  float Width(const IText& text, const std::string& s)
  {
    // MeasureText needs a rectangle to write to, but only the returned width matters here.
    IRECT r;
    return g.MeasureText(text, s.c_str(), r);
  }
};

} // namespace

TEST_F(PanelsFixture, FrameLabelDrawsBackgroundBorderAndCaptionBandAsAsked)
{
  struct Case
  {
    bool caption, border, atBottom;
    const char* text;
  } cases[] = {{true, true, false, "OPERATOR"}, {true, true, true, "FILTER"}, {true, false, false, ""},
               {false, true, false, "HIDDEN"},  {false, false, false, "HIDDEN"}};
  for (const auto& c : cases)
  {
    // This also removes the panel background, so it is attached again before each case.
    g.RemoveAllControls();
    g.AttachPanelBackground(kPanel);
    const IRECT r(10, 10, 200, 120);
    auto* frame = Attach(g, new IFrameLabelControl(r, Condensed(20, EAlign::Center), 21.f, c.text, kFrame, kFrameBg,
                                                   c.caption, c.border, c.atBottom));
    g.DrawAll();
    const std::string what = std::string(c.text) + (c.caption ? " caption" : "") + (c.border ? " border" : "") +
                             (c.atBottom ? " bottom" : "");
    // The middle of the frame lies clear of border and caption in all cases. The two corner points
    // further down lie in the top and bottom bands, left of the centred text.
    EXPECT_TRUE(ColorIs(g.GetPixel(100, 65), kFrameBg)) << what;
    EXPECT_TRUE(ColorIs(g.GetPixel(10.5f, 65), c.border ? kFrame : kFrameBg)) << what;
    EXPECT_TRUE(ColorIs(g.GetPixel(15, 15), c.caption && !c.atBottom ? kFrame : kFrameBg)) << what;
    EXPECT_TRUE(ColorIs(g.GetPixel(15, 115), c.caption && c.atBottom ? kFrame : kFrameBg)) << what;
    const IRECT band = frame->GetCaptionBounds();
    const bool textShown = c.caption && c.text[0];
    if (c.caption)
    {
      // The caption height is 21, so the band runs from 10 to 31 at the top or from 120 - 21 = 99
      // to 120 at the bottom.
      EXPECT_EQ(band, c.atBottom ? IRECT(10, 99, 200, 120) : IRECT(10, 10, 200, 31)) << what;
    }
    // Shifting by 89 moves the sampled strip from 11..30 to 100..119, inside the bottom band.
    // Without a caption the strip is compared with the plain background, so a drawn "HIDDEN" would
    // be noticed.
    EXPECT_EQ(textShown, CountDiffering(g, IRECT(60, 11, 150, 30).GetVShifted(c.atBottom ? 89.f : 0.f),
                                        c.caption ? kFrame : kFrameBg) > 30)
      << what;
    if (c.caption && !c.atBottom && c.border) g.WritePNG(OutputPath("frame_label.png").c_str());
    if (!c.caption && !c.border)
    {
      // The whole rectangle is counted, edges included, so a stray border line would fail here.
      EXPECT_EQ(CountDiffering(g, r, kFrameBg, 2), 0) << "only the background";
    }
  }
}

TEST_F(PanelsFixture, TextActionRunsOnClicksAndDoubleClicksAndDrawsItsGlyph)
{
  std::vector<IControl*> calls;
  auto* cog = Attach(g, new ITextActionControl(IRECT(100, 10, 121, 40), "\xEF\x80\x93", // U+F013, a cog
                                               [&](IControl* c) { calls.push_back(c); },
                                               IText(18.f, kLabelFg, "ForkAwesome"), DEFAULT_BGCOLOR));
  // A control that ignores the mouse would never receive the clicks below.
  EXPECT_FALSE(cog->GetIgnoreMouse());
  g.Click(110, 25);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], cog);
  g.DoubleClick(110, 25); // two presses: two runs, nothing else
  EXPECT_EQ(calls.size(), 3u);
  // x = 130 is past the right edge at 121, so the count must stay at 3.
  g.Click(130, 25);
  EXPECT_EQ(calls.size(), 3u);

  g.DrawAll();
  // The search area is larger than the control, so ink that is off centre or spills out still
  // counts. The expected centre is ((100 + 121) / 2, (10 + 40) / 2) = (110.5, 25).
  const IRECT ink = InkBounds(g, IRECT(90, 0, 140, 50), kPanel);
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(ink.MW(), 110.5f, 1.5f);
  EXPECT_NEAR(ink.MH(), 25.f, 1.5f);
  EXPECT_GT(ink.W(), 10.f); // a glyph, not a replacement box

  cog->SetStr("\xEF\x83\x87"); // U+F0C7 the save icon
  EXPECT_STREQ(cog->GetStr(), "\xEF\x83\x87");
  // Without the dirty mark the old glyph would stay on screen until something else caused a
  // redraw.
  EXPECT_TRUE(cog->IsDirty());
}

TEST_F(PanelsFixture, ReadOutShortensThePresetNameByWholeCharacters)
{
  auto* box = MakeReadOut();
  // The text has 8 pixels of padding on each side, which leaves 261.
  const float inner = 277.f - 16.f;
  // Covers a name that fits, plain text that overflows, characters of two to four bytes, malformed
  // bytes and an empty name.
  const std::string names[] = {
    "Init",
    "A very long preset name that cannot fit into the box",
    "\xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E \xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E "
    "\xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E \xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E "
    "\xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E \xCE\xA9\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E", // "Ωü€𝄞 " x 6
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", // é x 26
    "Broken \xC3 bytes \xFF and more text to overflow the box",
    "",
  };
  for (const auto& name : names)
  {
    box->mPresetLine.Set(name.c_str());
    const std::string fitted = box->FitPresetName(g);
    // The prefix is compared with the sanitized name, because replacing a bad byte changes the
    // byte count and the raw name would no longer line up.
    const std::string clean = SanitizeUTF8(name.c_str());
    EXPECT_EQ(clean.compare(0, fitted.size(), fitted), 0) << "a prefix of " << name;
    EXPECT_EQ(SanitizeUTF8(fitted.c_str()), fitted) << "whole characters only: " << name;
    // The limit is strict: 260.9 truncates to 260 and passes, while 261.2 becomes 261 and does
    // not.
    EXPECT_LT(std::trunc(Width(box->mPresetText, fitted)), inner) << name;
    if (fitted.size() < clean.size())
    {
      // One more character would not have fitted.
      size_t next = fitted.size() + 1;
      while (next < clean.size() && (static_cast<unsigned char>(clean[next]) & 0xC0) == 0x80) next++;
      // Shows that the cut is not too early. Continuation bytes have the form 10xxxxxx, so for a
      // three-byte character the loop above moves next past both of them before measuring.
      EXPECT_GE(std::trunc(Width(box->mPresetText, clean.substr(0, next))), inner) << name;
    }
    else
    {
      EXPECT_EQ(fitted, clean) << "fits unchanged";
    }
  }
  // The sample of the first kind is what the user sees: drawn, then looked at.
  box->mPresetLine.Set(names[2].c_str());
  box->mCategoryLine.Set("Factory / Keys");
  box->mParamNameLine.Set("Op A Ratio");
  box->mParamValueLine.Set("1.5000");
  g.DrawAll();
  g.WritePNG(OutputPath("read_out_long_utf8.png").c_str());
}

TEST_F(PanelsFixture, ReadOutDrawsItsFourLinesInTheirBands)
{
  auto* box = MakeReadOut();
  g.DrawAll();
  // The area leaves out the one-pixel frame line, which is checked separately below.
  EXPECT_EQ(CountDiffering(g, IRECT(11, 11, 286, 126), kFrameBg, 2), 0); // empty lines draw nothing
  EXPECT_TRUE(ColorIs(g.GetPixel(10.5f, 60), kFrame));

  box->mPresetLine.Set("Init");
  box->mCategoryLine.Set("Basics");
  box->mParamNameLine.Set("Pitchbend Range");
  box->mParamValueLine.Set("2 semitones");
  // The argument says whether to run the control's action, so false still marks it for redrawing.
  box->SetDirty(false);
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(OutputPath("read_out.png").c_str()));
  // Preset around T + p .. T + s1 (18..40), category 48..64, name centred on B - s4 - s3 / 2 = 85, value 97..119.
  struct Band
  {
    float top, bottom;
  } bands[] = {{12, 44}, {47, 66}, {73, 97}, {97, 124}};
  for (const auto& b : bands)
  {
    // Starts at x = 11 to keep the frame line out of the ink; otherwise the left edge would be
    // found at 10, not near 18.
    const IRECT ink = InkBounds(g, IRECT(11, b.top, 286, b.bottom), kFrameBg);
    EXPECT_FALSE(ink.Empty()) << b.top;
    EXPECT_NEAR(ink.L, 18.f, 3.f) << b.top; // left-aligned at the padding
  }
  EXPECT_NEAR(InkBounds(g, IRECT(11, 73, 286, 97), kFrameBg).MH(), 85.f, 3.f);
  // The value line in its own colour: some of its pixels are the value colour itself.
  const IRECT valueBand(11, 97, 286, 124);
  const int pixels = static_cast<int>(valueBand.W() * valueBand.H());
  // The band holds 275 * 27 = 7425 pixels. Subtracting those that differ from the value colour
  // leaves the ones that match it.
  EXPECT_GT(pixels - CountDiffering(g, valueBand, kValueFg, 30), 100);
}

TEST_F(PanelsFixture, HoverOverAParameterWidgetFillsTheReadOut)
{
  auto* box = MakeReadOut();
  // What the editor gives its widgets: the parameter's name and display text into the read-out.
  auto show = [&](int paramIdx) {
    const IParam* p = dlg.GetParam(paramIdx);
    // An index without a parameter leaves the read-out as it was.
    if (!p) return;
    WDL_String value;
    p->GetDisplayWithLabel(value);
    box->mParamNameLine.Set(p->GetName());
    box->mParamValueLine.Set(value.Get());
    box->SetDirty(true);
  };
  const IVStyle style(true, true, {}, Condensed(14, EAlign::Center),
                      IText(17.f, kValueFg, "Roboto Mono", EAlign::Far, EVAlign::Middle, 0.f, kValueBg, kValueFg));
  Attach(g, new IFloatValueMouseDragControl(IRECT(10, 130, 77, 169), 20.f, "OFFSET", WidgetDelegate::kOffset, kLabelBg,
                                            kValueBg, 2.f, true, true, 9.f, style, show, EDirection::Vertical, 1000.0,
                                            4, 2));
  Attach(g, new ITWSVGSwitchControl(IRECT(100, 130, 136, 148), std::vector<ISVG>(2), WidgetDelegate::kSwitch, show));
  dlg.GetParam(WidgetDelegate::kOffset)->Set(440.0);
  // Setting the parameter does not reach the widget, so its value is sent separately, in
  // normalized form.
  g.SendParameterValueToUI(WidgetDelegate::kOffset, dlg.GetParam(WidgetDelegate::kOffset)->GetNormalized());
  // Without this, moving the mouse sends no hover events to the controls.
  g.EnableMouseOver(true);

  // Both points lie at y = 135, on the widgets and still inside the 140 pixel high view.
  g.MouseMove(30, 135);
  EXPECT_STREQ(box->mParamNameLine.Get(), "Op A Offset");
  EXPECT_STREQ(box->mParamValueLine.Get(), "440.00 Hz");
  g.MouseMove(110, 135);
  EXPECT_STREQ(box->mParamNameLine.Get(), "Switch");
  EXPECT_STREQ(box->mParamValueLine.Get(), "Off");
}

namespace {

struct WaveformPanelFixture : ::testing::Test
{
  // The shared instance is held for the whole suite; each acquire needs its matching release.
  static void SetUpTestSuite() { WaveTableOsc::AcquireInstance(); }
  static void TearDownTestSuite() { WaveTableOsc::ReleaseInstance(); }

  WidgetDelegate dlg;
  IGraphicsHeadless g{dlg, 428, 136, 60, 1.f};
  // The editor's panel rectangle, moved: 408 x 116, one sample per column.
  const IRECT r{10, 10, 418, 126};
  const IColor wave{255, 138, 217, 255};

  IWaveformPanelControl* Make(const double* points)
  {
    // The array must hold a sample for each of the 408 columns; null is allowed and draws as
    // silence.
    return Attach(g, new IWaveformPanelControl(r, kWavePanel, kFrame, kRaster, wave, points));
  }
  /** The panel's background with the raster colour over it. */
  IColor RasterOnPanel() const
  {
    // Ordinary alpha blending in whole numbers: (102 * 70 + 30 * 185) / 255 = 49 in each channel.
    auto mix = [](int a, int b) { return (a * 70 + b * (255 - 70)) / 255; };
    return IColor(255, mix(102, 30), mix(102, 30), mix(102, 30));
  }
};

} // namespace

TEST_F(WaveformPanelFixture, SilenceIsAFlatLineOnTheCentreRaster)
{
  std::vector<double> zeros(408, 0.0);
  auto* panel = Make(zeros.data());
  EXPECT_FLOAT_EQ(panel->GetMidY(), 68.f);
  // Negative because y grows downwards: +1 lands at 68 - 58 = 10, the top edge, and -1 at 126, the
  // bottom edge.
  EXPECT_FLOAT_EQ(panel->GetScale(), -58.f);
  g.DrawAll();
  // Away from the centre line and the centre column only the background shows: the filled area is empty.
  EXPECT_EQ(CountDiffering(g, IRECT(12, 12, 210, 66), kWavePanel, 2), 0);
  EXPECT_EQ(CountDiffering(g, IRECT(218, 70, 416, 124), kWavePanel, 2), 0);
  EXPECT_TRUE(ColorIs(g.GetPixel(100, 68), wave, 60)); // the outline (1.5 px) lies on the raster line
  EXPECT_TRUE(ColorIs(g.GetPixel(214, 30), RasterOnPanel(), 3));
  EXPECT_TRUE(ColorIs(g.GetPixel(10.5f, 30), kFrame));

  // A null sample array draws the same.
  g.RemoveAllControls();
  Make(nullptr);
  g.DrawAll();
  EXPECT_EQ(CountDiffering(g, IRECT(12, 12, 210, 66), kWavePanel, 2), 0);
}

TEST_F(WaveformPanelFixture, ThePatchPreviewFillsFromTheCentreAndTouchesTheEdges)
{
  GlobalParams params; // the Init sound: two cycles of a sine
  Waveform preview(&params, 408);
  const double* p = preview.GetPoints();
  int peak = 0, trough = 0;
  for (int i = 0; i < 408; i++)
  {
    // The strict comparisons keep the first of equal extremes, so a repeated cycle does not move
    // the sample columns.
    if (p[i] > p[peak]) peak = i;
    if (p[i] < p[trough]) trough = i;
  }
  ASSERT_NEAR(p[peak], 1.0, 1e-6);
  Attach(g, new IWaveformPanelControl(r, kWavePanel, kFrame, kRaster, wave, &preview));
  g.DrawAll();
  ASSERT_TRUE(g.WritePNG(OutputPath("waveform_panel.png").c_str()));

  // One sample per column, so sample i is drawn at 10 + i; the half picks the pixel's centre.
  const float xp = 10.f + peak + 0.5f, xt = 10.f + trough + 0.5f;
  EXPECT_TRUE(ColorIs(g.GetPixel(xp, 10.5f), wave, 60)) << "+1 touches the top edge";
  EXPECT_TRUE(ColorIs(g.GetPixel(xt, 125.2f), wave, 60)) << "-1 touches the bottom edge";
  // Between the centre and the curve: the wave colour at opacity 51 over the panel.
  auto fill = [&](int c, int bg) { return (c * 51 + bg * (255 - 51)) / 255; };
  // Gives (51, 67, 75), for example (138 * 51 + 30 * 204) / 255 = 51 for red.
  const IColor filled(255, fill(138, 30), fill(217, 30), fill(255, 30));
  // At the peak the fill reaches from the centre at 68 up to the top, so y = 40 is inside it; at
  // the trough y = 96 is inside for the same reason.
  EXPECT_TRUE(ColorIs(g.GetPixel(xp, 40), filled, 3));
  EXPECT_TRUE(ColorIs(g.GetPixel(xt, 96), filled, 3));
  // Beyond the curve, the background.
  EXPECT_TRUE(ColorIs(g.GetPixel(xt, 40), kWavePanel, 2));

  // The panel reads the preview at every draw.
  {
    std::lock_guard<std::recursive_mutex> lock(params.mMutex);
    // The gain is changed under the parameters' mutex. Update then recomputes the samples, and
    // marking the controls dirty makes the panel draw them.
    const double gain = params.mOpOutput[0].mGain;
    params.mOpOutput[0].mGain = -gain; // upside down: the old peak becomes the trough
  }
  preview.Update();
  g.SetAllControlsDirty();
  g.DrawAll();
  // The old peak column now dips below the centre, so the point above it is bare background.
  EXPECT_TRUE(ColorIs(g.GetPixel(xp, 40), kWavePanel, 2));
}

TEST_F(WaveformPanelFixture, APreviewShorterThanThePanelIsNeverReadPastItsEnd)
{
  GlobalParams params;
  Waveform shortPreview(&params, 10);
  Waveform empty(&params, 0);
  Attach(g, new IWaveformPanelControl(r, kWavePanel, kFrame, kRaster, wave, &shortPreview));
  g.DrawAll(); // the address sanitizer build reads nothing past the ten samples
  // Ten samples cover only columns 10 to 20, so from x = 40 on there must be no fill. The empty
  // preview further down is checked from x = 12, as it has no samples at all.
  EXPECT_EQ(CountDiffering(g, IRECT(40, 12, 210, 66), kWavePanel, 2), 0);
  g.RemoveAllControls();
  Attach(g, new IWaveformPanelControl(r, kWavePanel, kFrame, kRaster, wave, &empty));
  g.DrawAll();
  EXPECT_EQ(CountDiffering(g, IRECT(12, 12, 210, 66), kWavePanel, 2), 0);
}
