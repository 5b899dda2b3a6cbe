#pragma once

// Base for the host's own interface objects. Their lifetime belongs to the host code
// that owns them; the count only records what the plug-in holds, so that tests can
// check that a plug-in balances its addRef and release calls.

#include <atomic>

#include "VST3Types.h"

namespace norvohost {

template <class Interface>
class HostObject : public Interface {
public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override
  {
    if (!obj)
      return vst3::kInvalidArgument;
    if (vst3::FUnknown::iid.Matches(iid) || Interface::iid.Matches(iid))
    {
      addRef();
      *obj = static_cast<Interface*>(this);
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 addRef() override { return ++mRefs; }
  vst3::uint32 release() override { return --mRefs; }

  // References taken by others beyond the owner's one.
  int ExtraRefs() const { return int(mRefs.load()) - 1; }

protected:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  std::atomic<vst3::uint32> mRefs{1};
};

} // namespace norvohost
