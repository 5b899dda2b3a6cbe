#pragma once
// A delegate that records what the graphics layer tells the plug-in and the host.

#include <algorithm>
#include <string>
#include <vector>

#include "IEditorDelegate.h"
#include "IGraphicsHeadless.h"

namespace gfxtest {

using namespace iplug;
using namespace iplug::igraphics;

class TestDelegate : public IEditorDelegate
{
public:
  enum EParams
  {
    kGain = 0, // 0..100 %, default 50
    kWave,     // enum of 4, default 0
    kMono,     // bool
    kSteps,    // int 0..4, default 0
    kNumParams
  };

  struct Event
  {
    char kind; // 'B' begin, 'S' value sent, 'E' end
    int idx;
    double value;
  };

  TestDelegate() : IEditorDelegate(kNumParams)
  {
    GetParam(kGain)->InitDouble("Gain", 50.0, 0.0, 100.0, 0.1, "%");
    GetParam(kWave)->InitEnum("Wave", 0, {"Sine", "Saw", "Square", "Tri"});
    GetParam(kMono)->InitBool("Mono", false);
    GetParam(kSteps)->InitInt("Steps", 0, 0, 4);
  }

  void SendParameterValueFromUI(int idx, double v) override
  {
    events.push_back({'S', idx, v});
    IEditorDelegate::SendParameterValueFromUI(idx, v);
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { events.push_back({'B', idx, 0.0}); }
  void EndInformHostOfParamChangeFromUI(int idx) override { events.push_back({'E', idx, 0.0}); }
  void SendMidiMsgFromUI(const IMidiMsg& msg) override { midi.push_back(msg); }

  int Count(char kind, int idx = -1) const
  {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
      return e.kind == kind && (idx < 0 || e.idx == idx);
    }));
  }
  /** The kinds of the events as a string, e.g. "BSSE". */
  std::string Kinds() const
  {
    std::string s;
    for (const auto& e : events) s += e.kind;
    return s;
  }
  double LastSent() const
  {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == 'S') return it->value;
    return -1.0;
  }
  void Clear()
  {
    events.clear();
    midi.clear();
  }

  std::vector<Event> events;
  std::vector<IMidiMsg> midi;
};

/** AttachControl, keeping the control's own type. */
template <class T>
T* Attach(IGraphics& g, T* pControl, int tag = kNoTag, const char* group = "")
{
  g.AttachControl(pControl, tag, group);
  return pControl;
}

/** Folders handed over by the build. */
inline const char* ResourceDir() { return NORVO_TEST_RESOURCE_DIR; }
inline const char* DataDir() { return NORVO_TEST_DATA_DIR; }
inline std::string OutputPath(const char* name) { return std::string(NORVO_TEST_OUTPUT_DIR) + "/" + name; }

} // namespace gfxtest
