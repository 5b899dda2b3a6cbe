#include "_Shared/Controls/IMessageboxControl.h"

#include <algorithm>
#include <utility>

#include "UTF8.h"

namespace iplug {
namespace igraphics {

namespace {

const char kTabText[] = "    ";

/** Byte length of the character starting with lead in well-formed UTF-8. */
size_t CharLength(unsigned char lead)
{
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

} // namespace

IMessageboxControl::IMessageboxControl(const IRECT& screenBounds, const IRECT& boxBounds, IText titleText,
                                       float titleHeight, IText messageText, IText iconText, IColor titleColor,
                                       IColor boxColor, IColor overlayColor, IVStyle buttonStyle)
: IControl(screenBounds, kNoParameter, nullptr), mBoxBounds(boxBounds),
  mButtonBounds(boxBounds.R - 136.f, boxBounds.B - 52.f, boxBounds.R - 16.f, boxBounds.B - 16.f),
  mTitleText(std::move(titleText)), mMessageText(std::move(messageText)), mIconText(std::move(iconText)),
  mTitleHeight(titleHeight), mTitleColor(titleColor), mBoxColor(boxColor), mOverlayColor(overlayColor),
  mButtonStyle(std::move(buttonStyle))
{
  mButton = std::make_unique<IVButtonControl>(
    mButtonBounds, [this](IControl*) { Hide(true); }, "OK", mButtonStyle, true, true, EVShape::Rectangle);
  mButton->OnResize();
  Hide(true);
}

IMessageboxControl::~IMessageboxControl() = default;

void IMessageboxControl::Hide(bool hide)
{
  if (mButton) mButton->SetValue(0.0);
  IControl::Hide(hide);
  // A new text set while the box already shows must still be drawn.
  SetDirty(false);
}

void IMessageboxControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mButtonBounds.Contains(x, y)) mButton->OnMouseDown(x, y, mod);
}

const char* IMessageboxControl::GetIconGlyph(int type)
{
  switch (type)
  {
    case kMessageboxQuestion: return "\xEF\x81\x99"; // U+F059
    case kMessageboxWarning: return "\xEF\x81\xAA";  // U+F06A
    case kMessageboxError: return "\xEF\x81\x97";    // U+F057
    default: return "\xEF\x81\x9A";                  // U+F05A
  }
}

void IMessageboxControl::Draw(IGraphics& g)
{
  // The window may be shorter than the bounds (a strip hidden) or, if the layout passed less, taller.
  const IRECT screen = IRECT(0.f, 0.f, static_cast<float>(g.Width()), static_cast<float>(g.Height())).Union(mRECT);
  const IBlend overlayBlend(EBlend::Default, 0.9f);
  g.FillRect(mOverlayColor, screen, &overlayBlend);

  const IRECT& b = mBoxBounds;
  g.FillRect(mBoxColor, b);
  const IRECT band(b.L, b.T, b.R, b.T + mTitleHeight);
  g.FillRect(mTitleColor, band);
  g.DrawRect(mTitleColor, b, nullptr, 1.f);
  if (mTitle.GetLength() > 0) g.DrawText(mTitleText, mTitle.Get(), band);

  g.DrawText(mIconText, GetIconGlyph(mType), IRECT(b.L + 16.f, b.T + 35.f, b.L + 50.f, b.T + 85.f));

  const IText messageText = mMessageText.WithAlign(EAlign::Near).WithVAlign(EVAlign::Top);
  const IBlend messageBlend(EBlend::Default, 1.f);
  // Lines may run below the message area, and a word wider than a line past its end: they stay inside the outline.
  g.PathClipRegion(b.GetPadded(-1.f));
  DrawMultilineText(g, messageText, mMessage.Get(), IRECT(b.L + 66.f, b.T + 40.f, b.R - 16.f, b.T + 65.f),
                    &messageBlend, 1.f);
  g.PathClipRegion();

  mButton->Draw(g);
}

void IMessageboxControl::DrawMultilineText(IGraphics& g, const IText& text, const char* str, const IRECT& bounds,
                                           const IBlend* blend, float lineSpacing)
{
  const std::vector<std::string> lines = WrapText(g, text, str, bounds.W());
  const ITextMetrics m = g.GetTextMetrics(text, "TEXT");
  const float lh = (m.ascent + m.descent) * lineSpacing;
  const float n = static_cast<float>(lines.size());

  float top;
  switch (text.mVAlign)
  {
    case EVAlign::Top: top = bounds.T; break;
    case EVAlign::Middle: top = bounds.T + (bounds.H() - n * lh) * 0.5f; break;
    case EVAlign::Bottom: top = bounds.B - n * lh; break;
    default: return;
  }

  const IText lineText = text.WithVAlign(EVAlign::Middle);
  for (size_t i = 0; i < lines.size(); i++)
  {
    if (lines[i].empty()) continue;
    const float t = top + static_cast<float>(i) * lh;
    g.DrawText(lineText, lines[i].c_str(), IRECT(bounds.L, t, bounds.R, t + lh), blend);
  }
}

std::vector<std::string> IMessageboxControl::WrapText(const IGraphics& g, const IText& text, const char* str,
                                                      float width)
{
  // Malformed bytes become U+FFFD first, so that every piece measured and every line kept is whole characters.
  const std::string s = SanitizeUTF8(str);
  auto measure = [&](const char* piece) { return g.GetTextMetrics(text, piece).width; };
  const float tabWidth = measure(kTabText);
  const float blankWidth = measure(" ");

  std::vector<std::string> lines(1);
  std::string word;
  float wordWidth = 0.f;
  float lineWidth = 0.f;
  int indent = 0;
  bool lineHasWord = false;

  // Wrapping a line that holds no word yet would only leave an empty line behind: the word stays on it. Every
  // wrapped line of a tabbed paragraph is indented, whichever separator forced the wrap.
  auto wrap = [&] {
    if (!lineHasWord) return;
    lines.emplace_back();
    lineWidth = 0.f;
    lineHasWord = false;
    for (int i = 0; i < indent; i++)
    {
      lines.back() += kTabText;
      lineWidth += tabWidth;
    }
  };
  auto appendWord = [&] {
    if (!word.empty())
    {
      lines.back() += word;
      lineHasWord = true;
    }
    word.clear();
  };

  bool paragraphStart = true;
  for (size_t i = 0; i < s.size();)
  {
    const size_t len = std::min(CharLength(static_cast<unsigned char>(s[i])), s.size() - i);
    const char c = s[i];
    if (c == '\t')
    {
      if (paragraphStart)
        for (size_t j = i; j < s.size() && s[j] == '\t'; j++) indent++;
      if (lineWidth + wordWidth > width) wrap();
      appendWord();
      lineWidth += wordWidth + tabWidth;
      wordWidth = 0.f;
      if (lineWidth <= width) lines.back() += kTabText;
    }
    else if (c == ' ')
    {
      if (lineWidth + wordWidth > width) wrap();
      appendWord();
      lineWidth += wordWidth + blankWidth;
      wordWidth = 0.f;
      if (lineWidth <= width) lines.back() += ' ';
    }
    else if (c == '\n')
    {
      if (lineWidth + wordWidth > width) wrap();
      appendWord();
      lines.emplace_back();
      lineHasWord = false;
      wordWidth = 0.f;
      lineWidth = 0.f;
      indent = 0;
    }
    else
    {
      if (lineWidth > width) wrap();
      const std::string ch = s.substr(i, len);
      word += ch;
      wordWidth += measure(ch.c_str());
    }
    paragraphStart = c == '\n';
    i += len;
  }
  if (lineWidth + wordWidth > width) wrap();
  appendWord();
  return lines;
}

} // namespace igraphics
} // namespace iplug
