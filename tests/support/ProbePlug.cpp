/*
 * Turns incoming parameter changes and MIDI into marks in the audio output, and logs them for
 * tests in the same process. OnParamChange and ProcessMidiMsg queue marks with their sample
 * offsets, and the next ProcessBlock writes those that fall inside the block and empties both
 * queues. Events must therefore arrive before the block they belong to. With the editor built in,
 * Layout creates the controls and the menu, and HandleMenu carries out the menu's choices.
 */
#include "ProbePlug.h"

#include <algorithm>

#if NORVO_PROBE_EDITOR
#include "ICaptionControl.h"
#include "IGraphicsLinux.h"
#include "IVButtonControl.h"
#include "IVKnobControl.h"

using namespace iplug::igraphics;
#endif

using namespace iplug;

namespace {
// Raised at the end of the constructor and lowered in the destructor; atomic, so instances may
// come and go on different threads.
std::atomic<int> gLive{0};

Config ProbeConfig()
{
  Config c;
  c.nParams = ProbePlug::kNumProbeParams;
  c.nPresets = 1;
  // No inputs and two outputs: ProcessBlock writes to channels 0 and 1 without checking that they
  // exist.
  c.channelIOStr = "0-2";
  c.pluginName = "NorvoProbe";
  c.productName = "NorvoProbe";
  c.mfrName = "Tests";
  c.vendorVersion = 0x00010000;
  c.uniqueID = 0x50726F62;
  c.mfrID = 0x54657374;
  c.plugDoesMidiIn = true;
  c.plugDoesMidiOut = true;
  c.plugDoesChunks = true;
  c.plugType = kInstrument;
  c.plugHasUI = NORVO_PROBE_EDITOR;
  c.plugWidth = ProbePlug::kWidth;
  c.plugHeight = ProbePlug::kHeight;
  c.plugMinWidth = 200;
  c.plugMaxWidth = 1200;
  c.plugMinHeight = 120;
  c.plugMaxHeight = 900;
  return c;
}
} // namespace

int ProbePlugLiveCount() { return gLive.load(); }

ProbePlug::ProbePlug(const InstanceInfo& info)
: IPlugVST3(info, ProbeConfig())
{
  GetParam(kGain)->InitGain("Gain", 0.0, -70.0, 12.0, 0.5);
  GetParam(kCutoff)->InitFrequency("Cutoff", 1000.0, 20.0, 20000.0);
  // The default is an index into the list, so 1 selects "Band".
  GetParam(kMode)->InitEnum("Mode", 1, {"Low", "Band", "High"});
  GetParam(kSwitch)->InitBool("Switch", false);
  GetParam(kSteps)->InitInt("Steps", 3, 0, 10, "st");
  GetParam(kLocked)->InitDouble("Locked", 0.25, 0.0, 1.0, 0.01, "", IParam::kFlagCannotAutomate);
  GetParam(kLevel)->InitDouble("Level", 50.0, 0.0, 100.0, 0.1, "%");
  GetParam(kShape)->InitEnum("Shape", 0, {"Sine", "Saw", "Square", "Triangle"});
#if NORVO_PROBE_EDITOR
  mMakeGraphicsFunc = [this]() -> IGraphics* { return new IGraphicsLinux(*this, kWidth, kHeight, 60, 1.f); };
  mLayoutFunc = [this](IGraphics* pGraphics) { Layout(pGraphics); };
#endif
  // The logging code appends only while size is below capacity, so these reservations keep the
  // audio thread from allocating. Once a log is full, further entries are dropped.
  mParamEvents.reserve(4096);
  mMidi.reserve(4096);
  mBlockSizes.reserve(4096);
  mOrder.reserve(16384);
  gLive.fetch_add(1);
}

ProbePlug::~ProbePlug() { gLive.fetch_sub(1); }

void ProbePlug::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('P');
  if (mParamEvents.size() < mParamEvents.capacity())
    mParamEvents.push_back({paramIdx, source, sampleOffset, GetParam(paramIdx)->Value()});
  // Only host changes with a real offset leave a mark. Adding 1 keeps index 0 distinct from
  // silence: kGain gives 1/256 and kLevel, index 6, gives 7/256.
  if (source == kHost && sampleOffset >= 0 && mNumRight < kMaxMarks)
    mRight[mNumRight++] = {sampleOffset, (paramIdx + 1) / 256.0};
}

void ProbePlug::ProcessMidiMsg(const IMidiMsg& msg)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('M');
  if (mMidi.size() < mMidi.capacity())
    mMidi.push_back(msg);
  // Offsets may repeat but not fall within a block. The flag stays false once cleared, and
  // ProcessBlock resets the last offset so that the next block can start again at 0.
  if (msg.mOffset < mLastMidiOffset)
    mMidiOrderOk.store(false);
  mLastMidiOffset = msg.mOffset;
  // The three bytes form a 24-bit number scaled below 1, which even a 32-bit float holds exactly.
  // Status 0x90 with data 60 and 127 is 0x903C7F, or about 0.5634.
  if (mNumLeft < kMaxMarks)
    mLeft[mNumLeft++] = {msg.mOffset, double((msg.mStatus << 16) | (msg.mData1 << 8) | msg.mData2) / 16777216.0};
  // The value is passed as normalized, so data2 of 0 gives 0.0 and 127 gives 1.0.
  if (msg.StatusMsg() == IMidiMsg::kControlChange && msg.mData1 == 71)
    SendParameterValueFromAPI(kCutoff, msg.mData2 / 127.0, true);
  SendMidiMsg(msg);
}

void ProbePlug::ProcessBlock(sample**, sample** outputs, int nFrames)
{
  if (mOrder.size() < mOrder.capacity())
    mOrder.push_back('B');
  if (mBlockSizes.size() < mBlockSizes.capacity())
    mBlockSizes.push_back(nFrames);
  // Only marked samples are written; when two marks share an offset, the later one wins.
  for (int i = 0; i < mNumLeft; ++i)
    if (mLeft[i].offset < nFrames)
      outputs[0][mLeft[i].offset] = mLeft[i].value;
  for (int i = 0; i < mNumRight; ++i)
    if (mRight[i].offset < nFrames)
      outputs[1][mRight[i].offset] = mRight[i].value;
  // Marks at or beyond nFrames are discarded here, not carried into the next block.
  mNumLeft = 0;
  mNumRight = 0;
  mLastMidiOffset = 0;
}

void ProbePlug::OnIdle()
{
  mIdleCalls.fetch_add(1);
  mIdleTempo.store(GetTempo());
}

#if NORVO_PROBE_EDITOR
namespace {
IRECT Rect(const float (&r)[4]) { return IRECT(r[0], r[1], r[2], r[3]); }
} // namespace

void ProbePlug::Layout(IGraphics* pGraphics)
{
  IGraphics& g = *pGraphics;
  IPattern gradient = IPattern::CreateLinearGradient(0.f, 0.f, 0.f, static_cast<float>(g.Height()));
  gradient.AddStop(IColor(255, 60, 90, 140), 0.f);
  gradient.AddStop(IColor(255, 20, 30, 50), 1.f);
  g.AttachPanelBackground(gradient);
  g.EnableMouseOver(true);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  g.AttachControl(new IVKnobControl(Rect(kKnob), kLevel, "Level"), kKnobTag);
  g.AttachControl(new ICaptionControl(Rect(kCaption), kShape, IText(), IColor(255, 230, 230, 230)));

  // Rebuilt on each layout because its callback captures the current graphics object; assigning it
  // destroys the previous menu.
  mMenu = std::make_unique<IPopupMenu>("", 0, false);
  mMenu->SetFunction([this, pGraphics](IPopupMenu* pMenu) { HandleMenu(pGraphics, pMenu); });
  mMenu->AddItem("Set Level 100%", kSetLevelFull);
  mMenu->AddSeparator();
  auto* pSizes = new IPopupMenu("", 0, false);
  pSizes->AddItem("100%", kSize100, IPopupMenu::Item::kChecked);
  pSizes->AddItem("150%", kSize150);
  pSizes->AddItem("200%", kSize200);
  mMenu->AddItem("Size", pSizes);
  mMenu->AddItem("Toggle Height", kToggleHeight);

  // The button captures a plain pointer, so mMenu has to outlive the button's last click.
  IPopupMenu* pMenu = mMenu.get();
  g.AttachControl(new IVButtonControl(Rect(kMenuButton), [pGraphics, pMenu](IControl* pCaller) {
                    pGraphics->CreatePopupMenu(*pCaller, *pMenu, IRECT(kMenuButton[2], kMenuButton[3],
                                                                       kMenuButton[2], kMenuButton[3]));
                  }, "Menu"), kMenuButtonTag);
  // mShort lives in the plug-in, so an editor opened again comes back at the height last chosen.
  g.Resize(kWidth, mShort ? kShortHeight : kHeight, g.GetDrawScale(), true);
}

void ProbePlug::HandleMenu(IGraphics* pGraphics, IPopupMenu* pMenu)
{
  const IPopupMenu::Item* pItem = pMenu->GetChosenItem();
  // Closing the menu without a choice ends here and is not counted.
  if (!pItem) return;
  mMenuChoices++;
  const int tag = pItem->GetTag();
  const int h = mShort ? kShortHeight : kHeight;
  if (tag == kSetLevelFull)
  {
    // 1.0 is the normalized maximum, which is 100% for "Level".
    if (IControl* pKnob = pGraphics->GetControlWithTag(kKnobTag)) pKnob->SetValueFromUserInput(1.0);
  }
  else if (tag == kToggleHeight)
  {
    mShort = !mShort;
    // The height is worked out afresh because h was taken before mShort flipped.
    pGraphics->Resize(kWidth, mShort ? kShortHeight : kHeight, pGraphics->GetDrawScale(), true);
  }
  else if (tag >= kSize100 && tag <= kSize200)
  {
    static constexpr float kScales[] = {1.f, 1.5f, 2.f};
    // The size tags must stay consecutive and in the order of kScales: kSize150 is 11, so index 1
    // gives 1.5.
    pGraphics->Resize(kWidth, h, kScales[tag - kSize100], true);
    pMenu->CheckItemAlone(tag - kSize100);
  }
}
#endif

// The caller receives a newly allocated object and has to delete it, which lowers the live count.
IPlugVST3* MakePlug(const InstanceInfo& info) { return new ProbePlug(info); }
