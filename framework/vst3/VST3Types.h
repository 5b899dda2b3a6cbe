#pragma once

// Binary declarations of the VST3 module interface for Linux x86-64: basic types,
// result codes, interface ids and the reference-counted root interface.
//
// Rules that keep these declarations binary compatible with any host:
// - interfaces are abstract classes without data members and without a virtual
//   destructor (a destructor would add vtable slots);
// - methods are declared in vtable order, base interface first;
// - structs use natural alignment, checked by the static_asserts next to them.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3 {

using int8 = char;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tchar = char16;
using FIDString = const char8*;
using TUID = char[16];

using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using ParamID = uint32;
using ParamValue = double;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using KnobMode = int32;
using TimerInterval = uint64;
using FileDescriptor = int;

static_assert(sizeof(TBool) == 1 && sizeof(tchar) == 2 && sizeof(String128) == 256);
static_assert(sizeof(FIDString) == 8 && sizeof(TUID) == 16, "LP64 only");

// Result codes: small integers on this platform; "true" and "ok" are both 0.
enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

constexpr ParamID kNoParamId = 0xFFFFFFFF;
constexpr ParamID kMaxParamId = 0x7FFFFFFF;

// A class or interface id: four 32-bit words stored one after another, each most
// significant byte first. Compared as 16 raw bytes.
struct Uid {
  uint8 bytes[16] = {};

  constexpr Uid() = default;
  constexpr Uid(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
  {
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 4; ++b)
        bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
  }

  // `tuid` points at 16 bytes (a TUID or an FIDString that carries one).
  bool Matches(const void* tuid) const { return tuid && std::memcmp(bytes, tuid, 16) == 0; }
  void CopyTo(void* tuid) const { std::memcpy(tuid, bytes, 16); }
  const char* Data() const { return reinterpret_cast<const char*>(bytes); }
  constexpr uint32 Word(int index) const
  {
    return (uint32(bytes[index * 4]) << 24) | (uint32(bytes[index * 4 + 1]) << 16) |
           (uint32(bytes[index * 4 + 2]) << 8) | uint32(bytes[index * 4 + 3]);
  }
  bool operator==(const Uid& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
};
static_assert(sizeof(Uid) == 16);
static_assert(Uid(0x01020304, 0, 0, 0).bytes[0] == 1 && Uid(0x01020304, 0, 0, 0).bytes[3] == 4);

// Root of every interface. Slots 0-2.
class FUnknown {
public:
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
  static constexpr Uid iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

// Slots 3-4. `context` in initialize is the host object.
class IPluginBase : public FUnknown {
public:
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
  static constexpr Uid iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// A host stream with one position for reading and writing. Out-pointers may be null.
class IBStream : public FUnknown {
public:
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr Uid iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
};

class ISizeableStream : public FUnknown {
public:
  virtual tresult getStreamSize(int64& size) = 0;
  virtual tresult setStreamSize(int64 size) = 0;
  static constexpr Uid iid{0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F};
};

// Copies ASCII/UTF-8 text into a zero-terminated UTF-16 buffer of `capacity` units.
// Multi-byte UTF-8 sequences are decoded; characters beyond the BMP become U+FFFD.
void CopyToUTF16(char16* dst, const char* src, int capacity);
// Converts zero-terminated UTF-16 into UTF-8, at most `capacity` - 1 bytes plus a zero.
void CopyFromUTF16(char* dst, const char16* src, int capacity);
// Copies text into a fixed 8-bit field, truncating and zero-filling the rest.
void CopyToField(char* dst, const char* src, int capacity);

} // namespace vst3
