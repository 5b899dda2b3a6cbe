// IPlugVST3 driven through its VST3 interfaces inside the test process, with the
// probe instrument, so that what reaches the plug-in can be checked directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <thread>

#include "CPluginFactory.h"
#include "HostContext.h"
#include "HostPlugin.h"
#include "MemoryStream.h"
#include "ProbePlug.h"
#include "ProcessBuffers.h"

using namespace vst3;
using namespace norvohost;
using iplug::IMidiMsg;
using iplug::kBypassParamID;
using iplug::VST3MidiParamID;

namespace {

// Owns one initialized and active probe for each test, with a host application and a component
// handler that count the references taken on them. A test adds changes and events to the input
// lists, calls Run, and reads the probe's logs, the output lists and the audio buffers, which stay
// valid until the next Run.
class Wrapper : public ::testing::Test {
protected:
  void SetUp() override
  {
    plug = static_cast<ProbePlug*>(MakePlug(iplug::InstanceInfo{}));
    ASSERT_EQ(plug->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
    plug->setComponentHandler(&handler);
    Start(44100.0, 512, kSample32);
  }

  void TearDown() override
  {
    if (!plug)
      return;
    plug->setActive(0);
    plug->terminate();
    // The counts are taken after terminate but before the last release: the plug-in must let go of
    // its host objects in terminate, not in its destructor. After the release no probe may be
    // alive.
    EXPECT_EQ(handler.ExtraRefs(), 0);
    EXPECT_EQ(app.ExtraRefs(), 0);
    static_cast<IAudioProcessor*>(plug)->release();
    EXPECT_EQ(ProbePlugLiveCount(), 0);
  }

  void Start(double rate, int maxBlock, int sampleSize)
  {
    // VST3 allows setupProcessing only while the component is inactive, so it is switched off
    // first. That also lets a test call Start again to change rate, block size or sample size.
    plug->setActive(0);
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
    ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
    plug->activateBus(kAudio, kOutput, 0, 1);
    plug->activateBus(kEvent, kInput, 0, 1);
    ASSERT_EQ(plug->setActive(1), kResultOk);
    sampleSize_ = sampleSize;
  }

  // One block of n samples over the pending changes and events; clears the probe's logs first.
  tresult Run(int n, bool clearLogs = true)
  {
    if (clearLogs)
    {
      plug->mParamEvents.clear();
      plug->mMidi.clear();
      plug->mOrder.clear();
      plug->mBlockSizes.clear();
    }
    for (int c = 0; c < 2; ++c)
    {
      // Both buffer sets start at 99, so a sample the plug-in does not write stands out. At least
      // one element is allocated so that the pointers stay valid when n is 0.
      out32[c].assign(size_t(std::max(n, 1)), 99.f);
      out64[c].assign(size_t(std::max(n, 1)), 99.0);
    }
    float* p32[2] = {out32[0].data(), out32[1].data()};
    double* p64[2] = {out64[0].data(), out64[1].data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    // The two pointers share one place in the bus structure, so only the one that matches the
    // sample size may be set.
    if (sampleSize_ == kSample64)
      bus.channelBuffers64 = p64;
    else
      bus.channelBuffers32 = p32;
    outChanges.Clear();
    outEvents.Clear();
    ProcessData data{};
    data.symbolicSampleSize = sampleSize_;
    data.numSamples = n;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &inChanges;
    // With no list here, a change the plug-in makes cannot leave with the block and has to reach
    // the host by another way.
    data.outputParameterChanges = withOutputChanges ? &outChanges : nullptr;
    data.inputEvents = &inEvents;
    data.outputEvents = &outEvents;
    data.processContext = useContext ? &context : nullptr;
    const tresult r = plug->process(data);
    silenceFlags = bus.silenceFlags;
    // The inputs are consumed by the call, so the next block starts empty and a test adds only
    // what is new.
    inChanges.Clear();
    inEvents.Clear();
    return r;
  }

  double Out(int ch, int i) const { return sampleSize_ == kSample64 ? out64[ch][size_t(i)] : out32[ch][size_t(i)]; }

  // Looks up the parameter that stands for a controller on a channel, counted from 0. Numbers 128
  // and 129 are channel pressure and pitch bend in VST3.
  ParamID MidiId(int channel, int ctrl)
  {
    ParamID id = 0;
    EXPECT_EQ(plug->getMidiControllerAssignment(0, int16(channel), CtrlNumber(ctrl), id), kResultTrue);
    return id;
  }

  HostApplication app;
  ComponentHandler handler;
  ProbePlug* plug = nullptr;
  ParameterChanges inChanges, outChanges;
  EventList inEvents, outEvents;
  ProcessContext context{};
  bool useContext = false;
  // Set to false, it makes Run pass no output parameter changes, as a host may.
  bool withOutputChanges = true;
  int sampleSize_ = kSample32;
  std::vector<float> out32[2];
  std::vector<double> out64[2];
  uint64 silenceFlags = 0;
};

std::vector<uint8_t> SaveState(IComponent* c)
{
  MemoryStream s;
  EXPECT_EQ(c->getState(&s), kResultOk);
  return s.Data();
}

tresult LoadState(IComponent* c, std::vector<uint8_t> bytes)
{
  MemoryStream s(std::move(bytes));
  return c->setState(&s);
}

} // namespace

TEST_F(Wrapper, AnswersEveryInterfaceOfOneObjectAndCountsReferences)
{
  const Uid* ids[] = {&FUnknown::iid, &vst3::IPluginBase::iid, &IComponent::iid, &IAudioProcessor::iid,
                      &IProcessContextRequirements::iid, &IEditController::iid, &IEditController2::iid,
                      &IMidiMapping::iid, &IConnectionPoint::iid};
  for (const Uid* id : ids)
  {
    void* obj = nullptr;
    ASSERT_EQ(plug->queryInterface(id->Data(), &obj), kResultOk);
    auto* unknown = static_cast<FUnknown*>(obj);
    // Every interface leads back to the same object.
    void* component = nullptr;
    ASSERT_EQ(unknown->queryInterface(IComponent::iid.Data(), &component), kResultOk);
    EXPECT_EQ(component, static_cast<IComponent*>(plug));
    // The fixture holds one reference and each successful query adds one, so there are three at
    // this point and the releases return 2 and then 1. A query that did not count would show up as
    // a lower number.
    EXPECT_EQ(static_cast<FUnknown*>(component)->release(), 2u);
    EXPECT_EQ(unknown->release(), 1u);
  }
  // Starting from a non-null value shows that a refused query really clears the pointer.
  void* obj = &obj;
  EXPECT_EQ(plug->queryInterface(IPlugView::iid.Data(), &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);

  // The controller and the audio processor are the same instance the host creates.
  IEditController* controller = plug;
  void* asProcessor = nullptr;
  ASSERT_EQ(controller->queryInterface(IAudioProcessor::iid.Data(), &asProcessor), kResultOk);
  EXPECT_EQ(asProcessor, static_cast<IAudioProcessor*>(plug));
  static_cast<IAudioProcessor*>(asProcessor)->release();

  EXPECT_EQ(plug->createView(ViewType::kEditor), nullptr);
  EXPECT_EQ(plug->createView(nullptr), nullptr);

  // The seams the editor view uses: view factory and host-window resizing.
  iplug::IPlugVST3::SetEditorViewFactory([](iplug::IPlugVST3&) -> IPlugView* { return nullptr; });
  EXPECT_EQ(plug->createView(ViewType::kEditor), nullptr); // the probe has no editor
  // The factory is set for the class, not for one instance, so it has to be cleared or it would
  // reach the plug-ins of later tests.
  iplug::IPlugVST3::SetEditorViewFactory(nullptr);
  EXPECT_FALSE(plug->EditorResizeFromUI(300, 200, true));
  int asked = 0;
  // With a function installed, a resize asks the host window: 400 * 300 = 120000 shows that it was
  // called with the new size. Without one, as in the call before, the result is false.
  plug->SetEditorResizeFunc([&](int w, int h) { asked = w * h; return true; });
  EXPECT_TRUE(plug->EditorResizeFromUI(400, 300, true));
  EXPECT_EQ(asked, 120000);
  EXPECT_EQ(plug->GetEditorWidth(), 400);
  EXPECT_FALSE(plug->EditorResizeFromUI(500, 300, false)); // stored only
  EXPECT_EQ(plug->GetEditorWidth(), 500);
  // The function holds a reference to the local variable asked, so it must be removed before the
  // test returns.
  plug->SetEditorResizeFunc(nullptr);
  EXPECT_EQ(plug->connect(static_cast<IConnectionPoint*>(plug)), kResultTrue);
  EXPECT_EQ(plug->disconnect(static_cast<IConnectionPoint*>(plug)), kResultTrue);
}

TEST_F(Wrapper, OffersAnInstrumentsBuses)
{
  EXPECT_EQ(plug->getBusCount(kAudio, kInput), 0);
  EXPECT_EQ(plug->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(plug->getBusCount(kEvent, kInput), 1);
  EXPECT_EQ(plug->getBusCount(kEvent, kOutput), 1);

  BusInfo a, b;
  // One structure starts uninitialized and the other filled with 0x5A. They compare equal as raw
  // bytes only if the call overwrites the whole structure, including padding and the text after
  // the terminator.
  std::memset(&b, 0x5A, sizeof(b));
  ASSERT_EQ(plug->getBusInfo(kAudio, kOutput, 0, a), kResultOk);
  ASSERT_EQ(plug->getBusInfo(kAudio, kOutput, 0, b), kResultOk);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a))); // zero-filled, repeatable
  EXPECT_EQ(a.channelCount, 2);
  EXPECT_EQ(a.busType, kMain);
  EXPECT_EQ(a.flags, uint32(BusInfo::kDefaultActive));
  ASSERT_EQ(plug->getBusInfo(kEvent, kInput, 0, a), kResultOk);
  EXPECT_EQ(a.channelCount, 16);
  ASSERT_EQ(plug->getBusInfo(kEvent, kOutput, 0, a), kResultOk);
  EXPECT_EQ(a.channelCount, 16);
  EXPECT_NE(plug->getBusInfo(kAudio, kInput, 0, a), kResultOk);
  EXPECT_NE(plug->getBusInfo(kAudio, kOutput, 1, a), kResultOk);
  EXPECT_NE(plug->getBusInfo(kEvent, kInput, -1, a), kResultOk);
  EXPECT_NE(plug->activateBus(kAudio, kInput, 0, 1), kResultOk);

  SpeakerArrangement stereo = SpeakerArr::kStereo, mono = SpeakerArr::kMono, arr = 0;
  EXPECT_EQ(plug->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
  EXPECT_NE(plug->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
  // An instrument has no audio input, so an arrangement that offers one is refused even though its
  // output is fine. The check that follows shows that the refused requests did not change the
  // stereo output.
  EXPECT_NE(plug->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
  ASSERT_EQ(plug->getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kStereo);
  EXPECT_EQ(plug->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(plug->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_NE(plug->canProcessSampleSize(7), kResultTrue);
  EXPECT_TRUE(plug->getProcessContextRequirements() & IProcessContextRequirements::kNeedTempo);
  EXPECT_TRUE(plug->getProcessContextRequirements() & IProcessContextRequirements::kNeedTransportState);
}

TEST_F(Wrapper, DescribesParametersForAHost)
{
  const int32 n = plug->getParameterCount();
  // With eight probe parameters this is 8 + 1 + 16 * 130 = 2089: the bypass, and for each channel
  // 128 controllers, pressure and pitch bend.
  ASSERT_EQ(n, ProbePlug::kNumProbeParams + 1 + 16 * 130);
  std::set<ParamID> ids;
  int bypassCount = 0;
  for (int32 i = 0; i < n; ++i)
  {
    ParameterInfo info;
    ASSERT_EQ(plug->getParameterInfo(i, info), kResultOk);
    EXPECT_TRUE(ids.insert(info.id).second) << "duplicate id " << info.id;
    // VST3 leaves ids from 2^31 up to the host, so an id must not be negative when read as a
    // signed number.
    EXPECT_GE(int32(info.id), 0);
    EXPECT_NE(info.title[0], 0);
    EXPECT_GE(info.defaultNormalizedValue, 0.0);
    EXPECT_LE(info.defaultNormalizedValue, 1.0);
    EXPECT_EQ(info.unitId, 0);
    if (info.flags & ParameterInfo::kIsBypass)
    {
      ++bypassCount;
      EXPECT_EQ(info.flags & ~(ParameterInfo::kIsBypass | ParameterInfo::kCanAutomate), 0);
    }
    if (info.flags & ParameterInfo::kIsHidden)
    {
      // The hidden ones exist only to carry MIDI; if they could be automated, hosts would offer
      // some two thousand useless lanes.
      EXPECT_FALSE(info.flags & ParameterInfo::kCanAutomate);
    }
  }
  EXPECT_EQ(bypassCount, 1);
  ParameterInfo info;
  EXPECT_NE(plug->getParameterInfo(n, info), kResultOk);
  EXPECT_NE(plug->getParameterInfo(-1, info), kResultOk);

  struct Expect {
    int idx;
    const char* title;
    const char* units;
    int steps;
    bool list, automate;
    double def;
  };
  // Gain runs from -70 to 12 dB, so its default of 0 dB lies at 70 / 82. Cutoff runs exponentially
  // from 20 to 20000 Hz, which puts 1000 Hz at ln 50 / ln 1000, about 0.566. The step count is one
  // less than the number of positions: 2 for the three-item list.
  const Expect table[] = {
    {ProbePlug::kGain, "Gain", "dB", 0, false, true, 70.0 / 82.0},
    {ProbePlug::kCutoff, "Cutoff", "Hz", 0, false, true, std::log(1000.0 / 20.0) / std::log(1000.0)},
    {ProbePlug::kMode, "Mode", "", 2, true, true, 0.5},
    {ProbePlug::kSwitch, "Switch", "", 1, true, true, 0.0},
    {ProbePlug::kSteps, "Steps", "st", 10, false, true, 0.3},
    {ProbePlug::kLocked, "Locked", "", 0, false, false, 0.25},
  };
  for (const auto& e : table)
  {
    SCOPED_TRACE(e.title);
    ASSERT_EQ(plug->getParameterInfo(e.idx, info), kResultOk);
    EXPECT_EQ(info.id, ParamID(e.idx));
    EXPECT_EQ(ToUTF8(info.title), e.title);
    EXPECT_EQ(ToUTF8(info.units), e.units);
    EXPECT_EQ(info.stepCount, e.steps);
    EXPECT_EQ(bool(info.flags & ParameterInfo::kIsList), e.list);
    EXPECT_EQ(bool(info.flags & ParameterInfo::kCanAutomate), e.automate);
    EXPECT_NEAR(info.defaultNormalizedValue, e.def, 1e-9);
  }
}

TEST_F(Wrapper, ConvertsValuesAndTextsThroughEachParametersShape)
{
  // Exponential shape: the middle is the geometric mean.
  EXPECT_NEAR(plug->normalizedParamToPlain(ProbePlug::kCutoff, 0.5), std::sqrt(20.0 * 20000.0), 1e-6);
  EXPECT_NEAR(plug->plainParamToNormalized(ProbePlug::kCutoff, 632.4555), 0.5, 1e-6);
  EXPECT_EQ(plug->normalizedParamToPlain(ProbePlug::kMode, 0.5), 1.0);
  // 0.34 on a range of 0 to 10 is 3.4, which settles on the whole step 3.
  EXPECT_EQ(plug->normalizedParamToPlain(ProbePlug::kSteps, 0.34), 3.0);
  EXPECT_EQ(plug->plainParamToNormalized(ProbePlug::kGain, 100.0), 1.0); // clamped

  struct Case {
    ParamID id;
    double normalized;
    const char* text;
  };
  const Case toText[] = {
    {ProbePlug::kMode, 0.0, "Low"}, {ProbePlug::kMode, 0.5, "Band"}, {ProbePlug::kMode, 1.0, "High"},
    {ProbePlug::kSwitch, 1.0, "On"}, {ProbePlug::kSteps, 0.7, "7"}, {kBypassParamID, 1.0, "On"},
    {ProbePlug::kGain, 1.0, "12.0"},
  };
  for (const auto& c : toText)
  {
    String128 s;
    ASSERT_EQ(plug->getParamStringByValue(c.id, c.normalized, s), kResultOk);
    EXPECT_EQ(ToUTF8(s), c.text) << "id " << c.id;
  }

  // The unit may follow the number: "-6 dB" is read as -6, and (-6 + 70) / 82 gives 64 / 82.
  const Case fromText[] = {
    {ProbePlug::kMode, 1.0, "High"}, {ProbePlug::kMode, 0.0, "Low"}, {ProbePlug::kSteps, 0.5, "5"},
    {ProbePlug::kGain, 64.0 / 82.0, "-6 dB"}, {ProbePlug::kSwitch, 1.0, "On"}, {kBypassParamID, 0.0, "Off"},
  };
  for (const auto& c : fromText)
  {
    String128 s;
    CopyToUTF16(s, c.text, 128);
    ParamValue v = -1;
    ASSERT_EQ(plug->getParamValueByString(c.id, s, v), kResultOk) << c.text;
    EXPECT_NEAR(v, c.normalized, 1e-9) << c.text;
  }
  String128 junk;
  CopyToUTF16(junk, "loud", 128);
  // The odd value serves as a marker: a text that is refused must leave the caller's variable as
  // it was.
  ParamValue v = 0.123;
  EXPECT_EQ(plug->getParamValueByString(ProbePlug::kGain, junk, v), kResultFalse);
  EXPECT_EQ(v, 0.123);
  // Texts that parse as numbers but are not finite are refused too, on every kind of parameter.
  for (const char* text : {"nan", "-nan", "inf", "-Infinity", "1e999"})
  {
    CopyToUTF16(junk, text, 128);
    // One continuous and one stepped parameter, then the MIDI parameters of the first channel's
    // controller 7 and the last channel's pitch bend. The text 1e999 is too large for a double and
    // becomes infinite.
    for (ParamID id : {ParamID(ProbePlug::kGain), ParamID(ProbePlug::kSteps), VST3MidiParamID(0, 7),
                       VST3MidiParamID(15, 129)})
    {
      EXPECT_EQ(plug->getParamValueByString(id, junk, v), kResultFalse) << text << " id " << id;
      EXPECT_EQ(v, 0.123);
    }
  }
  // An unknown id is a different error from a text that cannot be read, which gives kResultFalse.
  EXPECT_EQ(plug->getParamValueByString(9999, junk, v), kInvalidArgument);
  EXPECT_EQ(plug->getParamStringByValue(9999, 0.5, junk), kInvalidArgument);

  // The controller-side value reaches the parameter, the plug-in and getParamNormalized.
  ASSERT_EQ(plug->setParamNormalized(ProbePlug::kSteps, 0.8), kResultOk);
  EXPECT_EQ(plug->GetParam(ProbePlug::kSteps)->Value(), 8.0);
  EXPECT_DOUBLE_EQ(plug->getParamNormalized(ProbePlug::kSteps), 0.8);
  EXPECT_EQ(plug->setParamNormalized(12345, 0.5), kInvalidArgument);
}

TEST_F(Wrapper, MapsControllersPressureAndBendOfEveryChannelToExportedParameters)
{
  std::set<ParamID> exported;
  for (int32 i = 0; i < plug->getParameterCount(); ++i)
  {
    ParameterInfo info;
    plug->getParameterInfo(i, info);
    exported.insert(info.id);
  }
  std::set<ParamID> mapped;
  for (int ch = 0; ch < 16; ++ch)
    for (int cc = 0; cc < 130; ++cc)
    {
      ParamID id = kNoParamId;
      ASSERT_EQ(plug->getMidiControllerAssignment(0, int16(ch), CtrlNumber(cc), id), kResultTrue);
      EXPECT_TRUE(exported.count(id)) << ch << "/" << cc;
      // The ids must differ from one another as well as exist: if two controllers shared one, the
      // plug-in could not tell which of them had moved.
      EXPECT_TRUE(mapped.insert(id).second);
    }
  ParamID id = 0;
  // Each of these is just outside a valid range: controller 130, event bus 1, and channels 16 and
  // -1.
  EXPECT_EQ(plug->getMidiControllerAssignment(0, 0, 130, id), kResultFalse);
  EXPECT_EQ(plug->getMidiControllerAssignment(1, 0, 1, id), kResultFalse);
  EXPECT_EQ(plug->getMidiControllerAssignment(0, 16, 1, id), kResultFalse);
  EXPECT_EQ(plug->getMidiControllerAssignment(0, -1, 1, id), kResultFalse);
}

TEST_F(Wrapper, DeliversChangesThenMidiInOffsetOrderThenTheBlock)
{
  // Two points for Gain: only the last reaches the plug-in, with its offset.
  inChanges.Add(ProbePlug::kGain, 3, 0.2);
  inChanges.Add(ProbePlug::kGain, 40, 0.75);
  inChanges.Add(ProbePlug::kMode, 7, 1.0);
  inEvents.Add(EventList::NoteOn(10, 2, 64, 0.5f));
  inEvents.Add(EventList::PolyPressure(30, 2, 64, 1.0f));
  inEvents.Add(EventList::NoteOff(50, 2, 64));
  inChanges.Add(MidiId(0, 1), 5, 1.0);              // mod wheel on channel 1
  inChanges.Add(MidiId(0, 1), 45, 0.0);             // every controller point counts
  inChanges.Add(MidiId(3, kPitchBend), 20, 1.0);    // bend up on channel 4
  inChanges.Add(MidiId(15, kAfterTouch), 25, 0.5);  // pressure on channel 16
  ASSERT_EQ(Run(64), kResultOk);

  // P is a parameter change, M a MIDI message and B the audio block. There are two P because
  // Gain's two points collapse into one, and seven M: four controller points and three note
  // events, merged by offset although they came from two different lists.
  ASSERT_EQ(plug->mOrder, "PPMMMMMMMB");
  ASSERT_EQ(plug->mParamEvents.size(), 2u);
  EXPECT_EQ(plug->mParamEvents[0].idx, ProbePlug::kGain);
  EXPECT_EQ(plug->mParamEvents[0].offset, 40);
  EXPECT_EQ(plug->mParamEvents[0].source, iplug::kHost);
  EXPECT_DOUBLE_EQ(plug->GetParam(ProbePlug::kGain)->GetNormalized(), 0.75);
  EXPECT_EQ(plug->mParamEvents[1].idx, ProbePlug::kMode);
  // Mode's change is at sample 7 and Gain's at 40, yet Gain was delivered first: parameter changes
  // keep the order of their queues and are not sorted by offset as MIDI is.
  EXPECT_EQ(plug->mParamEvents[1].offset, 7);
  EXPECT_EQ(plug->mParamEvents[1].value, 2.0);

  struct Msg {
    int offset;
    uint8_t status, d1, d2;
  };
  // Normalized values are scaled to 7 bits and rounded, so 0.5 * 127 = 63.5 becomes 64. Pitch bend
  // uses 14 bits: 1.0 is 16383, sent as 0x7F and 0x7F with the low part first. The channel goes
  // into the low half of the status byte.
  const Msg expected[] = {{5, 0xB0, 1, 127},   {10, 0x92, 64, 64}, {20, 0xE3, 0x7F, 0x7F}, {25, 0xDF, 64, 0},
                          {30, 0xA2, 64, 127}, {45, 0xB0, 1, 0},   {50, 0x82, 64, 0}};
  ASSERT_EQ(plug->mMidi.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(plug->mMidi[i].mOffset, expected[i].offset);
    EXPECT_EQ(plug->mMidi[i].mStatus, expected[i].status);
    EXPECT_EQ(plug->mMidi[i].mData1, expected[i].d1);
    EXPECT_EQ(plug->mMidi[i].mData2, expected[i].d2);
  }
  // The probe marks its observations in the audio at their offsets.
  EXPECT_EQ(Out(1, 40), (ProbePlug::kGain + 1) / 256.0);
  EXPECT_EQ(Out(1, 7), (ProbePlug::kMode + 1) / 256.0);
  // 0x924040 is the note-on at sample 10: status 0x92, key 64, velocity 64. The next sample is
  // silent, so a mark covers a single sample.
  EXPECT_EQ(Out(0, 10), double(0x924040) / 16777216.0);
  EXPECT_EQ(Out(0, 11), 0.0);
}

TEST_F(Wrapper, EchoesMidiAsOutputEvents)
{
  inEvents.Add(EventList::NoteOn(4, 1, 60, 1.0f));
  inEvents.Add(EventList::NoteOff(9, 1, 60, 0.5f));
  inEvents.Add(EventList::PolyPressure(12, 1, 60, 0.5f));
  inChanges.Add(MidiId(5, 7), 14, 100 / 127.0);
  inChanges.Add(MidiId(5, kPitchBend), 16, 0.0);
  inChanges.Add(MidiId(5, kAfterTouch), 18, 1.0);
  ASSERT_EQ(Run(32), kResultOk);

  const auto& ev = outEvents.Events();
  ASSERT_EQ(ev.size(), 6u);
  EXPECT_EQ(ev[0].type, Event::kNoteOnEvent);
  EXPECT_EQ(ev[0].sampleOffset, 4);
  EXPECT_EQ(ev[0].noteOn.pitch, 60);
  EXPECT_EQ(ev[0].noteOn.channel, 1);
  EXPECT_FLOAT_EQ(ev[0].noteOn.velocity, 1.0f);
  EXPECT_EQ(ev[1].type, Event::kNoteOffEvent);
  EXPECT_EQ(ev[1].sampleOffset, 9);
  EXPECT_EQ(ev[1].noteOff.pitch, 60);
  // Notes have event types of their own; pressure, controllers and pitch bend leave as legacy
  // controller events, told apart by controlNumber.
  for (size_t i = 2; i < 6; ++i)
    EXPECT_EQ(ev[i].type, Event::kLegacyMIDICCOutEvent) << i;
  EXPECT_EQ(ev[2].midiCCOut.controlNumber, kCtrlPolyPressure);
  // For key pressure the first value is the key and the second the pressure, here 0.5 rounded to
  // 64.
  EXPECT_EQ(ev[2].midiCCOut.value, 60);
  EXPECT_EQ(ev[2].midiCCOut.value2, 64);
  EXPECT_EQ(ev[3].midiCCOut.controlNumber, 7);
  EXPECT_EQ(ev[3].midiCCOut.channel, 5);
  EXPECT_EQ(ev[3].midiCCOut.value, 100);
  EXPECT_EQ(ev[3].sampleOffset, 14);
  EXPECT_EQ(ev[4].midiCCOut.controlNumber, kPitchBend);
  EXPECT_EQ(ev[4].midiCCOut.value, 0);  // bend fully down: LSB 0
  EXPECT_EQ(ev[4].midiCCOut.value2, 0); // and MSB 0
  EXPECT_EQ(ev[5].midiCCOut.controlNumber, kAfterTouch);
  EXPECT_EQ(ev[5].midiCCOut.value, 127);
}

TEST_F(Wrapper, ReportsAParameterThePluginChangesWhileProcessingOnce)
{
  inChanges.Add(MidiId(0, 71), 8, 1.0);
  ASSERT_EQ(Run(32), kResultOk);
  ParamValueQueue* q = outChanges.Find(ProbePlug::kCutoff);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->getPointCount(), 1);
  EXPECT_EQ(q->Points()[0].offset, 8); // where the controller arrived
  EXPECT_DOUBLE_EQ(q->Points()[0].value, 1.0);
  EXPECT_NEAR(plug->GetParam(ProbePlug::kCutoff)->Value(), 20000.0, 1e-6);

  // The idle step does not report it a second time, but an editor edit is reported.
  handler.TakeEdits();
  plug->RunIdleTick();
  EXPECT_TRUE(handler.TakeEdits().empty());
  // An editor edit made before the idle step has run still reaches the host.
  inChanges.Add(MidiId(0, 71), 8, 0.0);
  ASSERT_EQ(Run(32), kResultOk);
  // The processed change still has an entry waiting for the idle step, which is to be skipped as
  // already reported. The editor's edit of the same parameter must not be taken for it.
  plug->SendParameterValueFromUI(ProbePlug::kCutoff, 0.25);
  ASSERT_EQ(handler.TakeEdits().size(), 1u);
  plug->RunIdleTick();
  handler.TakeEdits();
  // A change the plug-in makes on the main thread goes through the idle step.
  plug->SendParameterValueFromAPI(ProbePlug::kCutoff, 0.75, true);
  plug->RunIdleTick();
  ASSERT_EQ(handler.TakeEdits().size(), 1u);
  plug->SendParameterValueFromUI(ProbePlug::kCutoff, 0.5);
  const auto edits = handler.TakeEdits();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].kind, ComponentHandler::Edit::kPerform);
  EXPECT_EQ(edits[0].id, ParamID(ProbePlug::kCutoff));
  EXPECT_DOUBLE_EQ(edits[0].value, 0.5);
}

TEST_F(Wrapper, ReportsAPluginChangeThatMissedTheOutputChangesAfterOnesThatReachedThem)
{
  // Two changes in one block go out with it; the idle step holds one entry for both.
  inChanges.Add(MidiId(0, 71), 4, 1.0);
  inChanges.Add(MidiId(0, 71), 20, 0.5);
  ASSERT_EQ(Run(32), kResultOk);
  ParamValueQueue* q = outChanges.Find(ProbePlug::kCutoff);
  ASSERT_NE(q, nullptr);
  // Both controller points are reported, unlike the host's own changes, where only the last point
  // counts. The idle step must then drop its entry although two reports went out for it.
  ASSERT_EQ(q->getPointCount(), 2);
  handler.TakeEdits();
  plug->RunIdleTick();
  EXPECT_TRUE(handler.TakeEdits().empty());

  // A block without output changes: the host hears of the change through the idle step only.
  withOutputChanges = false;
  // The earlier reports must not be counted against this change: a leftover count from the two
  // points above would make the idle step swallow it, and the host would never learn the new
  // value.
  inChanges.Add(MidiId(0, 71), 0, 0.0);
  ASSERT_EQ(Run(32), kResultOk);
  plug->RunIdleTick();
  const auto edits = handler.TakeEdits();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].kind, ComponentHandler::Edit::kPerform);
  EXPECT_EQ(edits[0].id, ParamID(ProbePlug::kCutoff));
  EXPECT_DOUBLE_EQ(edits[0].value, 0.0);
}

TEST_F(Wrapper, TakesTransportFromTheProcessContext)
{
  useContext = true;
  context.state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid | ProcessContext::kPlaying;
  context.tempo = 140.0;
  context.projectTimeMusic = 8.5;
  ASSERT_EQ(Run(16), kResultOk);
  EXPECT_EQ(plug->GetTempo(), 140.0);
  EXPECT_EQ(plug->GetPPQPos(), 8.5);
  EXPECT_TRUE(plug->GetTransportIsRunning());
  // Fields the host marks invalid keep what was there.
  context.state = 0;
  // The tempo is set to 0 with its valid flag off, so a reader that ignored the flag would be
  // caught. The playing state is itself one of these flags, so clearing them stops the transport.
  context.tempo = 0.0;
  ASSERT_EQ(Run(16), kResultOk);
  EXPECT_EQ(plug->GetTempo(), 140.0);
  EXPECT_FALSE(plug->GetTransportIsRunning());
}

TEST_F(Wrapper, WithoutAnyTimerTheAudioThreadHandsOverAChangedTempo)
{
  useContext = true;
  context.state = ProcessContext::kTempoValid;
  context.tempo = 97.0;
  ASSERT_EQ(Run(16), kResultOk);
  // The fixture provides no run loop, so no timer drives the idle step and process makes the idle
  // call itself. It does so when the tempo differs from the one handed over last, not in each
  // block.
  EXPECT_EQ(plug->mIdleCalls.load(), 1);
  EXPECT_EQ(plug->mIdleTempo.load(), 97.0);
  ASSERT_EQ(Run(16), kResultOk); // unchanged: nothing more
  EXPECT_EQ(plug->mIdleCalls.load(), 1);
  context.tempo = 98.0;
  ASSERT_EQ(Run(16), kResultOk);
  EXPECT_EQ(plug->mIdleCalls.load(), 2);
  EXPECT_EQ(plug->mIdleTempo.load(), 98.0);
}

namespace {
struct RecordingView final : iplug::IEditorView {
  std::vector<std::pair<int, double>> values;
  void SendParameterValueToUI(int paramIdx, double normalizedValue) override
  {
    values.emplace_back(paramIdx, normalizedValue);
  }
  void SendMidiToUI(const IMidiMsg&) override {}
  // Searches from the newest entry back, so it returns what the editor would be showing now. The
  // result -1 lies outside the normalized range and means that the parameter was never sent.
  double Last(int idx) const
  {
    for (auto it = values.rbegin(); it != values.rend(); ++it)
      if (it->first == idx)
        return it->second;
    return -1.0;
  }
};
} // namespace

TEST_F(Wrapper, AnEditorThatOpensAfterLongWithoutTimerShowsCurrentValues)
{
  // Far more automation than the queue to the editor holds, with no idle step meanwhile.
  for (int block = 0; block < 600; ++block)
  {
    // Ten changes a block over 600 blocks make 6000, spread over parameters 0 to 4. The values run
    // through 0 to 1 in steps of 1/96.
    for (int i = 0; i < 10; ++i)
      inChanges.Add(ParamID(i % 5), 0, ((block * 10 + i) % 97) / 96.0);
    ASSERT_EQ(Run(16), kResultOk);
  }
  inChanges.Add(ProbePlug::kSteps, 0, 0.9);
  ASSERT_EQ(Run(16), kResultOk);

  RecordingView view;
  plug->AttachEditor(nullptr, &view);
  plug->SetEditorTimerActive(true);
  // The values must come from the parameters themselves, as the queue has long overflowed.
  // Parameters that no change touched are expected too, so the catch-up sends the full set.
  for (int i = 0; i < ProbePlug::kNumProbeParams; ++i)
    EXPECT_DOUBLE_EQ(view.Last(i), plug->GetParam(i)->GetNormalized()) << i;
  EXPECT_DOUBLE_EQ(view.Last(ProbePlug::kSteps), 0.9);
  // The timer is stopped and the editor detached before view goes out of scope, so that no later
  // step calls into a destroyed object.
  plug->SetEditorTimerActive(false);
  plug->DetachEditor();
}

TEST(WrapperTimer, RunsTheIdleStepFromTheHostsRunLoopAndUnregistersOnTerminate)
{
  ModuleDescription desc;
  CPluginFactory* factory = CPluginFactory::GetOrCreate(desc, nullptr);
  RunLoop loop;
  // The run loop reaches the plug-in through the module's factory, not through initialize, so it
  // must be set before the instance is initialized and registers its timer.
  factory->setHostContext(&loop);
  HostApplication app;
  auto* plug = static_cast<ProbePlug*>(MakePlug(iplug::InstanceInfo{}));
  ASSERT_EQ(plug->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
  ASSERT_EQ(loop.TimerCount(), 1u);
  loop.FireTimers();
  loop.FireTimers();
  EXPECT_EQ(plug->mIdleCalls.load(), 2);

  // While the editor's own timer runs, the host-loop timer stays quiet (starting it runs
  // one step to catch the editor up).
  plug->SetEditorTimerActive(true);
  EXPECT_EQ(plug->mIdleCalls.load(), 3);
  loop.FireTimers();
  EXPECT_EQ(plug->mIdleCalls.load(), 3);
  plug->SetEditorTimerActive(false);

  // A recent idle step means the audio thread leaves the tempo to it.
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  plug->setupProcessing(setup);
  plug->setActive(1);
  ProcessContext ctx{};
  ctx.state = ProcessContext::kTempoValid;
  ctx.tempo = 133.0;
  ProcessData data{};
  data.numSamples = 0;
  data.processContext = &ctx;
  // This step brings the count to 4 and marks the timer as alive. The process call right after it
  // sees a new tempo but leaves the count at 4, and the next tick delivers 133.
  loop.FireTimers();
  ASSERT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->mIdleCalls.load(), 4);
  loop.FireTimers();
  EXPECT_EQ(plug->mIdleTempo.load(), 133.0);

  plug->terminate();
  EXPECT_EQ(loop.TimerCount(), 0u);
  // After terminate the plug-in holds nothing of the run loop. The one reference left belongs to
  // the factory and goes when the factory is released.
  EXPECT_EQ(loop.ExtraRefs(), 1); // the factory's
  static_cast<IComponent*>(plug)->release();
  factory->release();
  EXPECT_EQ(loop.ExtraRefs(), 0);
}

TEST_F(Wrapper, RendersBothSampleSizesAtAnyBlockSizeAndRate)
{
  std::mt19937 rng(7);
  for (int sampleSize : {kSample32, kSample64})
    for (double rate : {22050.0, 44100.0, 96000.0, 192000.0, 1234.5678, 1234567.8})
    {
      SCOPED_TRACE(rate);
      const int resets = plug->mResets.load();
      Start(rate, 2048, sampleSize);
      // A new setup must reset the plug-in, since what it derives from the sample rate is out of
      // date.
      EXPECT_GT(plug->mResets.load(), resets);
      EXPECT_EQ(plug->GetSampleRate(), rate);
      for (int block = 0; block < 20; ++block)
      {
        const int n = block == 0 ? 0 : int(rng() % 2049);
        const int at = n > 0 ? int(rng() % unsigned(n)) : 0;
        // This also happens in the first block, which has no samples: the note must still reach
        // the plug-in, at offset 0, instead of being lost with the empty block.
        inEvents.Add(EventList::NoteOn(at, 0, 60, 1.0f));
        ASSERT_EQ(Run(n), kResultOk);
        ASSERT_EQ(plug->mMidi.size(), 1u);
        EXPECT_EQ(plug->mMidi[0].mOffset, at);
        if (n > 0)
        {
          EXPECT_EQ(Out(0, at), double(0x903C7F) / 16777216.0);
          // No parameter changes in this test, so the right channel must be zero. As the buffer
          // began at 99, this also shows that the block was written to its last sample.
          EXPECT_EQ(Out(1, n - 1), 0.0);
        }
      }
    }
}

TEST_F(Wrapper, RendersA32BitBlockLargerThanAnnouncedInPieces)
{
  Start(44100.0, 256, kSample32);
  inEvents.Add(EventList::NoteOn(20000, 0, 61, 1.0f));
  inChanges.Add(ProbePlug::kSwitch, 19990, 1.0);
  ASSERT_EQ(Run(40000), kResultOk);
  EXPECT_EQ(plug->mBlockSizes.size(), 40u); // 39 x 1024 + 64: the smallest scratch size
  // Sample 20000 lies in the twentieth piece, which starts at 19456, so the note is at offset 544
  // within it. The mark has to appear at its place in the whole block.
  EXPECT_EQ(Out(0, 20000), double(0x903D7F) / 16777216.0);
  int marks = 0;
  for (int i = 0; i < 40000; ++i)
    marks += Out(0, i) != 0.0;
  // A single mark shows that the note went to one piece only and was not repeated in the others.
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(outEvents.Events().size(), 1u);
  // The echoed event must be counted from the start of the host's block, not of the piece, where
  // it would read 544.
  EXPECT_EQ(outEvents.Events()[0].sampleOffset, 20000);
}

TEST_F(Wrapper, FlushesParametersWithoutBuffersAndClampsOffsets)
{
  // Zero samples and no buses is how a VST3 host passes on parameter changes while no audio runs.
  ProcessData data{};
  data.numSamples = 0;
  data.inputParameterChanges = &inChanges;
  inChanges.Add(ProbePlug::kSteps, 0, 0.9);
  ASSERT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->GetParam(ProbePlug::kSteps)->Value(), 9.0);

  data.numSamples = 128; // samples but no output bus
  inChanges.Clear();
  inChanges.Add(ProbePlug::kSteps, 500, 0.1);
  ASSERT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->GetParam(ProbePlug::kSteps)->Value(), 1.0);
  // Offset 500 lies outside the 128 samples, so the change is moved to the last one, 127, and not
  // dropped.
  EXPECT_EQ(plug->mParamEvents.back().offset, 127);

  // Events past the end of the block and on other buses.
  inEvents.Add(EventList::NoteOn(1000, 0, 60, 1.0f));
  Event other = EventList::NoteOn(0, 0, 62, 1.0f);
  other.busIndex = 1;
  inEvents.Add(other);
  Event badPitch = EventList::NoteOn(0, 0, 200, 1.0f);
  inEvents.Add(badPitch);
  ASSERT_EQ(Run(16), kResultOk);
  // Of the three notes only the first arrives, moved from offset 1000 to 15. The one for bus 1 and
  // the one with pitch 200, above the highest MIDI key 127, are left out.
  ASSERT_EQ(plug->mMidi.size(), 1u);
  EXPECT_EQ(plug->mMidi[0].mOffset, 15);
  EXPECT_EQ(plug->mMidi[0].mData1, 60);
}

TEST_F(Wrapper, BypassSilencesTheOutputAndTravelsWithTheState)
{
  inChanges.Add(kBypassParamID, 0, 1.0);
  inEvents.Add(EventList::NoteOn(3, 0, 60, 1.0f));
  ASSERT_EQ(Run(8), kResultOk);
  EXPECT_TRUE(plug->GetBypassed());
  EXPECT_EQ(plug->mMidi.size(), 1u); // the plug-in still hears its notes
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Out(0, i), 0.0);
  // Each bit stands for one channel that is silent, so 3 covers both channels of the stereo
  // output.
  EXPECT_EQ(silenceFlags, 3u);
  EXPECT_EQ(plug->getParamNormalized(kBypassParamID), 1.0);

  const auto state = SaveState(plug);
  int32 flag = 0;
  ASSERT_GE(state.size(), 4u);
  // The flag is a 32-bit integer in the last 4 bytes of the state, after the parameter values.
  std::memcpy(&flag, state.data() + state.size() - 4, 4);
  EXPECT_EQ(flag, 1);
  plug->setParamNormalized(kBypassParamID, 0.0);
  EXPECT_FALSE(plug->GetBypassed());
  ASSERT_EQ(LoadState(plug, state), kResultOk);
  EXPECT_TRUE(plug->GetBypassed());
}

TEST_F(Wrapper, StateIsTheParameterValuesThenTheBypassFlag)
{
  plug->GetParam(ProbePlug::kGain)->Set(-12.0);
  plug->GetParam(ProbePlug::kMode)->Set(2.0);
  const auto state = SaveState(plug);
  ASSERT_EQ(state.size(), size_t(ProbePlug::kNumProbeParams * 8 + 4));
  double gain = 0;
  // Gain is the first parameter, so its double opens the state. It is stored as the plain value,
  // -12 dB, not as a normalized one.
  std::memcpy(&gain, state.data(), 8);
  EXPECT_EQ(gain, -12.0);

  plug->GetParam(ProbePlug::kGain)->Set(0.0);
  plug->GetParam(ProbePlug::kMode)->Set(0.0);
  plug->mParamEvents.clear();
  handler.TakeEdits();
  ASSERT_EQ(LoadState(plug, state), kResultOk);
  EXPECT_EQ(plug->GetParam(ProbePlug::kGain)->Value(), -12.0);
  EXPECT_EQ(plug->GetParam(ProbePlug::kMode)->Value(), 2.0);
  // Loading notifies the plug-in of all eight parameters, the unchanged ones included, so that
  // whatever it derives from them is worked out again.
  EXPECT_EQ(plug->mParamEvents.size(), size_t(ProbePlug::kNumProbeParams)); // every one reached the plug-in
  EXPECT_TRUE(handler.RestartFlags() & kParamValuesChanged);
  EXPECT_EQ(SaveState(plug), state);

  // The controller side of a single-component host: accepted, changes nothing.
  MemoryStream controllerState;
  EXPECT_EQ(static_cast<IEditController*>(plug)->getState(&controllerState), kResultOk);
  controllerState.Rewind();
  EXPECT_EQ(static_cast<IEditController*>(plug)->setState(&controllerState), kResultOk);
  MemoryStream copy(state);
  // The host hands the component's state to the controller as well. Here both are one object that
  // already has the values, so the call must succeed without a second load.
  EXPECT_EQ(plug->setComponentState(&copy), kResultOk);
  EXPECT_EQ(SaveState(plug), state);
  EXPECT_EQ(static_cast<IComponent*>(plug)->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(static_cast<IComponent*>(plug)->setState(nullptr), kInvalidArgument);
}

TEST_F(Wrapper, ShortOrGarbageStateFailsCleanly)
{
  plug->GetParam(ProbePlug::kSteps)->Set(4.0);
  const auto good = SaveState(plug);
  plug->GetParam(ProbePlug::kSteps)->Set(6.0);

  // Cut anywhere inside the values: refused, values read so far apply, the rest stay.
  auto cut = good;
  // The cut leaves the values before Steps whole and 3 of its 8 bytes, so Steps must keep the 6
  // set above and not take the 4 from the saved state.
  cut.resize(8 * ProbePlug::kSteps + 3);
  EXPECT_EQ(LoadState(plug, cut), kResultFalse);
  EXPECT_EQ(plug->GetParam(ProbePlug::kSteps)->Value(), 6.0);
  EXPECT_EQ(LoadState(plug, {}), kResultFalse);

  // Without the bypass flag the values still load.
  auto noBypass = good;
  noBypass.resize(good.size() - 4);
  EXPECT_EQ(LoadState(plug, noBypass), kResultOk);
  EXPECT_EQ(plug->GetParam(ProbePlug::kSteps)->Value(), 4.0);

  // Random bytes of every length: never a crash, every value stays in range.
  std::mt19937 rng(3);
  // The lengths run from nothing to 119 bytes, past the full 68 of a state. Random doubles can be
  // huge or not a number, so the result of the load is left open and only the stored values are
  // checked.
  for (int len = 0; len < 120; ++len)
  {
    std::vector<uint8_t> junk(static_cast<size_t>(len));
    for (auto& b : junk)
      b = uint8_t(rng());
    LoadState(plug, junk);
    for (int i = 0; i < ProbePlug::kNumProbeParams; ++i)
    {
      const auto* p = plug->GetParam(i);
      EXPECT_TRUE(std::isfinite(p->Value()));
      EXPECT_GE(p->Value(), p->GetMin());
      EXPECT_LE(p->Value(), p->GetMax());
    }
  }
  ASSERT_EQ(Run(64), kResultOk);
}

TEST_F(Wrapper, ProcessesFromASecondThread)
{
  std::thread audio([&] {
    for (int i = 0; i < 50; ++i)
    {
      // The fixture's lists and buffers have no lock. That works here because the test's own
      // thread does nothing but wait in join while the second one uses them.
      inEvents.Add(EventList::NoteOn(i % 32, 0, 60, 1.0f));
      EXPECT_EQ(Run(32), kResultOk);
    }
  });
  audio.join();
  // Run clears the logs before each block, so only the last of the 50 notes is left. Reading them
  // is sound because join has ended the other thread.
  EXPECT_EQ(plug->mMidi.size(), 1u);
}
