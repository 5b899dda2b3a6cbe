/*
 * Declares the abstract interfaces and plain data that cross the binary boundary between a host
 * and a plug-in's controller, with no code behind them. Both sides are compiled separately, so
 * struct layouts, the order of virtual methods and the iid values form the contract: reordering or
 * inserting a method shifts the vtable slots the other side calls. User edits travel out through
 * IComponentHandler, values come back in through IEditController, and anything else goes as an
 * IMessage between two connected IConnectionPoint ends.
 */
#pragma once

// The controller side: parameters, the host's component handler and application,
// MIDI controller mapping and the messaging between processor and controller.

#include "VST3Types.h"

namespace vst3 {

// Forward declarations are enough here, since these types appear below only as pointers.
class IBStream;
class IPlugView;

struct ParameterInfo {
  // Single bits, combined with | in `flags`; the values jump from 1 << 4 to 1 << 15.
  enum : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // 0 means a continuous parameter; n means n + 1 discrete states, so a list of four choices has
  // 3.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
// Each String128 takes 256 bytes, which puts the strings at 4, 260 and 516 and stepCount at 772.
// The double then starts at 776, already a multiple of 8, so no padding is hidden in the struct.
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

constexpr UnitID kRootUnitId = 0;

// Bits for restartComponent, which can report several changes in one call: changed values plus
// changed latency is 4 | 8 = 12.
enum : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
};

namespace ViewType {
constexpr const char* kEditor = "editor";
}

class IComponentHandler : public FUnknown {
public:
  // One gesture is beginEdit, any number of performEdit calls, then endEdit, all with the same id,
  // so the host can record it as one automation or undo step.
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
  static constexpr Uid iid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};
};

class IComponentHandler2 : public FUnknown {
public:
  virtual tresult setDirty(TBool state) = 0;
  virtual tresult requestOpenEditor(FIDString name) = 0;
  // Brackets edits of several parameters that belong together; each start needs its finish.
  virtual tresult startGroupEdit() = 0;
  virtual tresult finishGroupEdit() = 0;
  static constexpr Uid iid{0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC};
};

class IEditController : public IPluginBase {
public:
  // Receives the processor's saved state so the controller can match its values to it; setState
  // and getState below carry the controller's own data.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  // Takes an index from 0 to getParameterCount() - 1, whereas the methods below take the ParamID
  // found in `info`. The two need not be equal.
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // An array parameter decays to a pointer, so the compiler does not check the buffer: the caller
  // must provide all 128 characters.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  // Normalized values run from 0 to 1, plain ones in the parameter's own range; this and
  // plainParamToNormalized should be inverses.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr Uid iid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};
};

class IEditController2 : public FUnknown {
public:
  virtual tresult setKnobMode(KnobMode mode) = 0;
  // With onlyCheck set, the call just asks whether help exists and must not open it.
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
  static constexpr Uid iid{0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038};
};

// Answer kResultTrue with an exported parameter id for a mapped controller, else kResultFalse.
class IMidiMapping : public FUnknown {
public:
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                              ParamID& id) = 0;
  static constexpr Uid iid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};
};

class IHostApplication : public FUnknown {
public:
  virtual tresult getName(String128 name) = 0;
  // Also how a plug-in obtains an empty IMessage to fill and send; the caller releases what comes
  // back in `obj`.
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
  static constexpr Uid iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};
};

using AttrID = const char*;

class IAttributeList : public FUnknown {
public:
  virtual tresult setInt(AttrID id, int64 value) = 0;
  virtual tresult getInt(AttrID id, int64& value) = 0;
  virtual tresult setFloat(AttrID id, double value) = 0;
  virtual tresult getFloat(AttrID id, double& value) = 0;
  virtual tresult setString(AttrID id, const TChar* string) = 0;
  // The size counts bytes, not characters: a 128-character buffer is passed as 256.
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // Hands out a pointer instead of filling a buffer, so the caller must not free it.
  virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
  static constexpr Uid iid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};
};

class IMessage : public FUnknown {
public:
  virtual FIDString getMessageID() = 0;
  virtual void setMessageID(FIDString id) = 0;
  virtual IAttributeList* getAttributes() = 0;
  static constexpr Uid iid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};
};

// Hosts put a proxy between the two ends: `other` is never the peer object itself.
class IConnectionPoint : public FUnknown {
public:
  // Keep the pointer given here: disconnect is called with the same one.
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
  static constexpr Uid iid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};
};

} // namespace vst3
