#include "CPluginFactory.h"

#include <new>

namespace vst3 {

namespace {

// Guards the factory pointer and the host context; recursive because a host may call
// back into the factory from inside a creation.
std::recursive_mutex& ModuleMutex()
{
  static std::recursive_mutex mutex;
  return mutex;
}

CPluginFactory* gFactory = nullptr;
FUnknown* gHostContext = nullptr;

// Instances are constructed one at a time in the process, so that whatever a
// constructor builds once per process is built exactly once.
std::recursive_mutex& InstanceMutex()
{
  static std::recursive_mutex mutex;
  return mutex;
}

void CopyUTF16Field(char16* dst, const char* src, int capacity)
{
  std::memset(dst, 0, sizeof(char16) * capacity);
  CopyToUTF16(dst, src, capacity);
}

// The fields every form of the class information shares; the rest stays zero.
template <class Info>
void FillClassBasics(const ModuleDescription& desc, Info* info)
{
  std::memset(info, 0, sizeof(*info));
  desc.classId.CopyTo(info->cid);
  info->cardinality = desc.cardinality;
  CopyToField(info->category, kVstAudioEffectClass, PClassInfo::kCategorySize);
}

} // namespace

CPluginFactory::CPluginFactory(const ModuleDescription& desc, CreateFunc create)
: mDesc(desc)
, mCreate(create)
{
}

CPluginFactory::~CPluginFactory()
{
  std::lock_guard lock(ModuleMutex());
  if (gFactory == this)
    gFactory = nullptr;
  if (gHostContext)
  {
    gHostContext->release();
    gHostContext = nullptr;
  }
}

CPluginFactory* CPluginFactory::GetOrCreate(const ModuleDescription& desc, CreateFunc create)
{
  std::lock_guard lock(ModuleMutex());
  if (gFactory)
  {
    gFactory->addRef();
    return gFactory;
  }
  gFactory = new (std::nothrow) CPluginFactory(desc, create);
  return gFactory;
}

int CPluginFactory::LiveCount()
{
  std::lock_guard lock(ModuleMutex());
  return gFactory ? 1 : 0;
}

IRunLoop* CPluginFactory::AcquireHostRunLoop()
{
  std::lock_guard lock(ModuleMutex());
  if (!gHostContext)
    return nullptr;
  void* loop = nullptr;
  if (gHostContext->queryInterface(IRunLoop::iid.Data(), &loop) != kResultOk)
    return nullptr;
  return static_cast<IRunLoop*>(loop);
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (FUnknown::iid.Matches(iid) || IPluginFactory::iid.Matches(iid) || IPluginFactory2::iid.Matches(iid) ||
      IPluginFactory3::iid.Matches(iid))
  {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 CPluginFactory::addRef() { return ++mRefCount; }

uint32 CPluginFactory::release()
{
  // The global pointer is cleared under the module lock, so a concurrent
  // GetOrCreate either sees the live factory before this point or makes a new one.
  std::lock_guard lock(ModuleMutex());
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  std::memset(info, 0, sizeof(*info));
  CopyToField(info->vendor, mDesc.vendor, PFactoryInfo::kNameSize);
  CopyToField(info->url, mDesc.url, PFactoryInfo::kURLSize);
  CopyToField(info->email, mDesc.email, PFactoryInfo::kEmailSize);
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

int32 CPluginFactory::countClasses() { return 1; }

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  if (index != 0 || !info)
    return kInvalidArgument;
  FillClassBasics(mDesc, info);
  CopyToField(info->name, mDesc.className, PClassInfo::kNameSize);
  return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (index != 0 || !info)
    return kInvalidArgument;
  FillClassBasics(mDesc, info);
  CopyToField(info->name, mDesc.className, PClassInfo::kNameSize);
  info->classFlags = mDesc.classFlags;
  CopyToField(info->subCategories, mDesc.subCategories, PClassInfo2::kSubCategoriesSize);
  // The class has no vendor of its own: hosts show the factory's.
  CopyToField(info->version, mDesc.version, PClassInfo2::kVersionSize);
  CopyToField(info->sdkVersion, mDesc.sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (index != 0 || !info)
    return kInvalidArgument;
  FillClassBasics(mDesc, info);
  CopyUTF16Field(info->name, mDesc.className, PClassInfo::kNameSize);
  info->classFlags = mDesc.classFlags;
  CopyToField(info->subCategories, mDesc.subCategories, PClassInfo2::kSubCategoriesSize);
  CopyUTF16Field(info->version, mDesc.version, PClassInfo2::kVersionSize);
  CopyUTF16Field(info->sdkVersion, mDesc.sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid || !mDesc.classId.Matches(cid))
    return kNoInterface;

  FUnknown* object = nullptr;
  {
    std::lock_guard lock(InstanceMutex());
    object = mCreate ? mCreate(nullptr) : nullptr;
  }
  if (!object)
    return kOutOfMemory;

  // Hand over a reference of the interface asked for, then drop the creation reference.
  const tresult result = object->queryInterface(iid, obj);
  object->release();
  if (result != kResultOk)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  return kResultOk;
}

tresult CPluginFactory::setHostContext(FUnknown* context)
{
  std::lock_guard lock(ModuleMutex());
  if (context)
    context->addRef();
  if (gHostContext)
    gHostContext->release();
  gHostContext = context;
  return kResultOk;
}

} // namespace vst3
