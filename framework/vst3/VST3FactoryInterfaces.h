/*
 * Declares what a host reads to learn which classes a module offers, and the factory interfaces
 * through which it creates them. A host asks for the class count, reads one description per index,
 * then passes a chosen cid to createInstance. The structs are filled by one binary and read by
 * another, so the assertions pin their sizes and offsets. Each newer factory interface derives
 * from the one before, which keeps the older methods in their vtable slots.
 */
#pragma once

// The plug-in factory interfaces and the structs that describe the factory and its classes.

#include "VST3Types.h"

namespace vst3 {

struct PFactoryInfo {
  enum : int32 { kNoFlags = 0, kClassesDiscardable = 1 << 0, kComponentNonDiscardable = 1 << 3, kUnicode = 1 << 4 };
  static constexpr int kNameSize = 64, kURLSize = 256, kEmailSize = 128;
  // Fixed arrays that include the terminator, so a vendor name has room for 63 bytes of text.
  // Together they take 64 + 256 + 128 = 448 bytes, where flags begins.
  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
  // The largest int32, used as a cardinality that sets no practical limit on instances.
  static constexpr int32 kManyInstances = 0x7FFFFFFF;
  static constexpr int kCategorySize = 32, kNameSize = 64;
  // The raw 16-byte class id, the same value that is handed back to createInstance.
  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// Repeats the four fields of PClassInfo at the same offsets and adds its own from byte 116, where
// PClassInfo ends.
struct PClassInfo2 {
  static constexpr int kSubCategoriesSize = 128, kVendorSize = 64, kVersionSize = 64;
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// Only name, vendor, version and sdkVersion are widened; category and subCategories stay 8-bit
// text. The sizes count characters, so name takes 128 bytes and classFlags moves from 116 to 180.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[PClassInfo2::kSubCategoriesSize];
  char16 vendor[PClassInfo2::kVendorSize];
  char16 version[PClassInfo2::kVersionSize];
  char16 sdkVersion[PClassInfo2::kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

// Class flags of an audio module class.
enum : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

// Hosts compare the category text exactly, so neither string may change. The longer one below has
// 26 characters and fits the 32-byte field with its terminator.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstComponentControllerClass = "Component Controller Class";

// `cid` and `iid` in createInstance point at 16-byte ids, not at text.
class IPluginFactory : public FUnknown {
public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  // Valid indices run from 0 to countClasses() - 1.
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // On success `obj` holds a pointer to the interface named by `iid`, with a reference the caller
  // must release.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr Uid iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};
};

class IPluginFactory2 : public IPluginFactory {
public:
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr Uid iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};
};

class IPluginFactory3 : public IPluginFactory2 {
public:
  // Shares its indices with getClassInfo and getClassInfo2, so one index must describe the same
  // class in all three.
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // The context may answer IRunLoop: the only run loop a plug-in gets without an editor.
  virtual tresult setHostContext(FUnknown* context) = 0;
  static constexpr Uid iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
};

} // namespace vst3
