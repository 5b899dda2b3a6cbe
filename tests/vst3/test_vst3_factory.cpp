// The binary declarations and the factory, without any plug-in.

#include <gtest/gtest.h>

#include <cstring>

#include "CPluginFactory.h"
#include "VST3ControllerInterfaces.h"
#include "VST3ProcessorInterfaces.h"

using namespace vst3;

TEST(VST3Uid, WordsAreStoredMostSignificantByteFirst)
{
  const uint8 expected[16] = {0x42, 0x04, 0x3F, 0x99, 0xB7, 0xDA, 0x45, 0x3C,
                              0xA5, 0x69, 0xE7, 0x9D, 0x9A, 0xAE, 0xC3, 0x3D};
  // Compares the raw bytes in memory, so the test also fails if the words were stored in the
  // machine's own order, which is the reverse on x86.
  EXPECT_EQ(0, std::memcmp(IAudioProcessor::iid.bytes, expected, 16));
  EXPECT_TRUE(IAudioProcessor::iid.Matches(expected));
  EXPECT_FALSE(IComponent::iid.Matches(expected));
  // A null id matches nothing and must not be read.
  EXPECT_FALSE(IComponent::iid.Matches(nullptr));
  EXPECT_EQ(IAudioProcessor::iid.Word(0), 0x42043F99u);
  EXPECT_EQ(IAudioProcessor::iid.Word(3), 0x9AAEC33Du);
  // The id of FUnknown is the one COM uses for its base interface, with the same bytes.
  const uint8 unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_TRUE(FUnknown::iid.Matches(unknown));
}

TEST(VST3Text, Utf16ConversionTruncatesWithoutSplittingCharacters)
{
  char16 wide[8];
  // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
  // the "e" would become part of it. The text needs eight units, so "z" is lost to the terminator.
  CopyToUTF16(wide, "Gr\xC3\xBC\xC3\x9F" "e Hz", 8); // "Grüße Hz"
  EXPECT_EQ(wide[2], char16(0xFC));
  EXPECT_EQ(wide[3], char16(0xDF));
  EXPECT_EQ(wide[7], 0); // 7 units and the terminator

  char narrow[6];
  CopyFromUTF16(narrow, wide, sizeof(narrow));
  // "Grü" takes 4 bytes, "ß" would need two more than the 5 available.
  EXPECT_STREQ(narrow, "Gr\xC3\xBC");

  // Broken UTF-8 becomes replacement characters, never a read past the end.
  CopyToUTF16(wide, "a\xC3", 8);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], char16(0xFFFD));
  EXPECT_EQ(wide[2], 0);

  char field[4];
  // Filled with a non-zero letter, so a missing terminator cannot be hidden by memory that
  // happened to be zero.
  std::memset(field, 'x', sizeof(field));
  CopyToField(field, "abcdef", sizeof(field));
  EXPECT_STREQ(field, "abc");
  CopyToField(field, nullptr, sizeof(field));
  EXPECT_STREQ(field, "");
}

namespace {

// A stand-in object that answers FUnknown and IComponent's id only.
class Dummy final : public FUnknown {
public:
  // Counts the objects alive. Tests compare it with zero to show that the factory dropped
  // everything it made.
  static inline int sLive = 0;
  Dummy() { ++sLive; }
  ~Dummy() { --sLive; }
  // Hands out the same pointer for both ids and adds a reference for the caller. The object has no
  // IComponent methods, so a test may use what it gets only as FUnknown or Dummy.
  tresult queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknown::iid.Matches(iid) || IComponent::iid.Matches(iid))
    {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++mRefs; }
  uint32 release() override
  {
    // The count is kept in a local because mRefs no longer exists once the object has deleted
    // itself.
    const uint32 n = --mRefs;
    if (n == 0)
      delete this;
    return n;
  }
  // Starts at one: whoever creates the object owns that reference and must release it.
  uint32 mRefs = 1;
};

FUnknown* MakeDummy(void*) { return new Dummy; }

// The description shared by the factory tests, filled with recognisable texts so that each field
// can be traced to where it comes out.
ModuleDescription TestDescription()
{
  ModuleDescription d;
  d.vendor = "Maker";
  d.url = "https://example.org";
  d.email = "mail@example.org";
  d.className = "Thing";
  d.subCategories = "Instrument|Synth";
  d.version = "v1.4.0";
  d.sdkVersion = "VST 3.6.13";
  d.classFlags = kSimpleModeSupported;
  d.classId = Uid(0xF2AEE70D, 0x00DE4F4E, 0x546C776B, 0x4B67724F);
  return d;
}

} // namespace

TEST(VST3Factory, DescribesItsOneClass)
{
  CPluginFactory* f = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  ASSERT_NE(f, nullptr);

  PFactoryInfo fi;
  ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Maker");
  EXPECT_STREQ(fi.url, "https://example.org");
  // 16 is the flag kUnicode, which tells the host to ask for the wide class info.
  EXPECT_EQ(fi.flags, 16);
  EXPECT_EQ(f->countClasses(), 1);

  PClassInfo2 ci;
  ASSERT_EQ(f->getClassInfo2(0, &ci), kResultOk);
  // The same id as the four words in TestDescription, each stored high byte first, so 0x546C776B
  // appears as the letters T, l, w, k.
  const uint8 cid[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'T', 'l', 'w', 'k', 0x4B, 0x67, 0x72, 0x4F};
  EXPECT_EQ(0, std::memcmp(ci.cid, cid, 16));
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "Thing");
  EXPECT_EQ(ci.classFlags, 2u);
  EXPECT_STREQ(ci.subCategories, "Instrument|Synth");
  // The class entry leaves its vendor empty although the factory info names one.
  EXPECT_STREQ(ci.vendor, "");
  EXPECT_STREQ(ci.version, "v1.4.0");
  EXPECT_STREQ(ci.sdkVersion, "VST 3.6.13");

  PClassInfoW wi;
  ASSERT_EQ(f->getClassInfoUnicode(0, &wi), kResultOk);
  EXPECT_EQ(0, std::memcmp(wi.cid, cid, 16));
  EXPECT_EQ(wi.name[0], u'T');
  // The terminator after the five letters of "Thing".
  EXPECT_EQ(wi.name[5], 0);
  EXPECT_STREQ(wi.subCategories, "Instrument|Synth");

  PClassInfo c1;
  EXPECT_EQ(f->getClassInfo(1, &c1), kInvalidArgument);
  EXPECT_EQ(f->getClassInfo2(-1, &ci), kInvalidArgument);
  EXPECT_EQ(f->getClassInfo(0, nullptr), kInvalidArgument);
  // The factory is shared by the whole process. A reference left here would break the next test,
  // which starts by expecting none alive.
  EXPECT_EQ(f->release(), 0u);
}

TEST(VST3Factory, IsSharedAndReferenceCounted)
{
  ASSERT_EQ(CPluginFactory::LiveCount(), 0);
  CPluginFactory* a = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  CPluginFactory* b = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  EXPECT_EQ(a, b);
  void* asFactory3 = nullptr;
  // A third reference on the one object, besides those held through a and b. That is why the
  // releases below give 2, 1 and 0, whichever pointer they go through.
  ASSERT_EQ(a->queryInterface(IPluginFactory3::iid.Data(), &asFactory3), kResultOk);
  EXPECT_EQ(asFactory3, static_cast<IPluginFactory3*>(a));
  // Any non-null value will do; it shows that a refused query clears the pointer and does not just
  // leave it.
  void* none = &none;
  EXPECT_EQ(a->queryInterface(IComponent::iid.Data(), &none), kNoInterface);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(a->release(), 2u);
  EXPECT_EQ(a->release(), 1u);
  EXPECT_EQ(CPluginFactory::LiveCount(), 1);
  EXPECT_EQ(b->release(), 0u);
  EXPECT_EQ(CPluginFactory::LiveCount(), 0);
  // After the last release a new factory is made.
  CPluginFactory* c = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->release(), 0u);
}

TEST(VST3Factory, CreatesInstancesWithOneOwnedReference)
{
  CPluginFactory* f = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  const Uid cid(0xF2AEE70D, 0x00DE4F4E, 0x546C776B, 0x4B67724F);
  void* obj = nullptr;
  ASSERT_EQ(f->createInstance(cid.Data(), IComponent::iid.Data(), &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Dummy::sLive, 1);
  // Creation gives one reference and the query for the interface another, so the factory must have
  // dropped its own before returning.
  EXPECT_EQ(static_cast<Dummy*>(obj)->mRefs, 1u);
  static_cast<FUnknown*>(obj)->release();
  EXPECT_EQ(Dummy::sLive, 0);

  // Unknown class, unknown interface, null arguments: refused, nothing leaks.
  const Uid other(1, 2, 3, 4);
  obj = &obj;
  EXPECT_NE(f->createInstance(other.Data(), IComponent::iid.Data(), &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  // The class is known here, so an object may already exist when the interface turns out to be
  // missing. The live count of zero shows that it was deleted.
  EXPECT_NE(f->createInstance(cid.Data(), IEditController::iid.Data(), &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(Dummy::sLive, 0);
  EXPECT_NE(f->createInstance(nullptr, IComponent::iid.Data(), &obj), kResultOk);
  EXPECT_EQ(f->createInstance(cid.Data(), IComponent::iid.Data(), nullptr), kInvalidArgument);
  f->release();
}

namespace {
// A host run loop that accepts all registrations and ignores them; only its reference count
// matters. It lives on the stack, so release counts down but never deletes.
class CountingLoop final : public IRunLoop {
public:
  tresult queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknown::iid.Matches(iid) || IRunLoop::iid.Matches(iid))
    {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++mRefs; }
  uint32 release() override { return --mRefs; }
  tresult registerEventHandler(IEventHandler*, FileDescriptor) override { return kResultOk; }
  tresult unregisterEventHandler(IEventHandler*) override { return kResultOk; }
  tresult registerTimer(ITimerHandler*, TimerInterval) override { return kResultOk; }
  tresult unregisterTimer(ITimerHandler*) override { return kResultOk; }
  uint32 mRefs = 1;
};
} // namespace

TEST(VST3Factory, KeepsTheHostContextAndOffersItsRunLoop)
{
  CountingLoop loop;
  CPluginFactory* f = CPluginFactory::GetOrCreate(TestDescription(), &MakeDummy);
  EXPECT_EQ(CPluginFactory::AcquireHostRunLoop(), nullptr);
  ASSERT_EQ(f->setHostContext(&loop), kResultOk);
  EXPECT_EQ(loop.mRefs, 2u);
  // The caller gets a reference of its own and has to release it, as the test does below.
  IRunLoop* got = CPluginFactory::AcquireHostRunLoop();
  EXPECT_EQ(got, &loop);
  got->release();
  // The factory's own reference goes with the factory.
  f->release();
  EXPECT_EQ(loop.mRefs, 1u);
  // Without a factory there is no host context to ask, so the answer is null and not a pointer to
  // the old loop.
  EXPECT_EQ(CPluginFactory::AcquireHostRunLoop(), nullptr);
}
