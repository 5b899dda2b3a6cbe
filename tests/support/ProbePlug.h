#pragma once

// A small instrument for testing the VST3 layer. It records what reaches it and writes
// each observation into its output at the sample where it happened, so that tests that
// only see the plug-in through a loaded bundle can check offsets and values:
//   left channel:  a MIDI message at its offset, as (status << 16 | data1 << 8 | data2) / 2^24
//   right channel: a host parameter change at its offset, as (index + 1) / 256
// Every other sample is 0. Controller 71 sets "Cutoff" from data2 through
// SendParameterValueFromAPI; every MIDI message is echoed to the MIDI output.
//
// Built with NORVO_PROBE_EDITOR=1 (and the X11 graphics layer) it also has an editor, for testing
// the editor window in a host: a knob on "Level", a caption with the value menu of "Shape", and a
// button opening a menu with a size submenu, a height switch and an item that moves the knob.
// Without it the probe has no editor.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "IPlugVST3.h"

#ifndef NORVO_PROBE_EDITOR
#define NORVO_PROBE_EDITOR 0
#endif

#if NORVO_PROBE_EDITOR
#include "IPopupMenu.h"
#endif

class ProbePlug final : public iplug::IPlugVST3 {
public:
  // kLevel and kShape are what the editor's controls edit.
  enum EParams { kGain, kCutoff, kMode, kSwitch, kSteps, kLocked, kLevel, kShape, kNumProbeParams };

  struct ParamEvent {
    int idx;
    iplug::EParamSource source;
    int offset;
    double value;
  };

  explicit ProbePlug(const iplug::InstanceInfo& info);
  ~ProbePlug() override;

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override { mResets.fetch_add(1); }
  void OnIdle() override;

  // Observations, for tests that create the plug-in in their own process.
  std::vector<ParamEvent> mParamEvents;   // audio thread
  std::vector<iplug::IMidiMsg> mMidi;     // audio thread
  std::vector<int> mBlockSizes;           // audio thread
  std::string mOrder;                     // audio thread: P param, M MIDI, B block
  std::atomic<int> mResets{0};
  std::atomic<int> mIdleCalls{0};
  std::atomic<double> mIdleTempo{0.0};
  std::atomic<bool> mMidiOrderOk{true};

#if NORVO_PROBE_EDITOR
  enum ETags { kKnobTag = 1, kMenuButtonTag = 2 };
  enum EMenuTags { kSetLevelFull = 5, kToggleHeight = 8, kSize100 = 10, kSize150 = 11, kSize200 = 12 };

  void OnUIOpen() override { mOpens++; }
  void OnUIClose() override
  {
    mCloses++;
    mUIAtClose = GetUI() != nullptr;
  }
  iplug::igraphics::IPopupMenu* GetMenu() const { return mMenu.get(); }

  // What the editor did, for tests in this process.
  int mOpens = 0;
  int mCloses = 0;
  bool mUIAtClose = false;
  int mMenuChoices = 0;
#endif

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  static constexpr int kShortHeight = 240;
  /** The rectangles of the editor's controls at scale 1. */
  static constexpr float kKnob[4] = {20.f, 40.f, 140.f, 160.f};
  static constexpr float kCaption[4] = {160.f, 40.f, 300.f, 70.f};
  static constexpr float kMenuButton[4] = {320.f, 10.f, 390.f, 40.f};

private:
#if NORVO_PROBE_EDITOR
  void Layout(iplug::igraphics::IGraphics* pGraphics);
  void HandleMenu(iplug::igraphics::IGraphics* pGraphics, iplug::igraphics::IPopupMenu* pMenu);

  std::unique_ptr<iplug::igraphics::IPopupMenu> mMenu;
  bool mShort = false;
#endif

  struct Mark {
    int offset;
    double value;
  };
  static constexpr int kMaxMarks = 512;
  Mark mLeft[kMaxMarks];
  Mark mRight[kMaxMarks];
  int mNumLeft = 0;
  int mNumRight = 0;
  int mLastMidiOffset = 0;
};

// Live ProbePlug objects in the process (to check that hosts release them).
int ProbePlugLiveCount();
