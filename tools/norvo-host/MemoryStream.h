#pragma once

#include <cstdint>
#include <vector>

#include "HostObject.h"

namespace norvohost {

// A growable in-memory IBStream with one position for reading and writing, of at most
// kMaxSize bytes; seeks and writes beyond that fail.
class MemoryStream final : public HostObject<vst3::IBStream> {
public:
  static constexpr size_t kMaxSize = size_t(1) << 31;

  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}

  vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult tell(vst3::int64* pos) override;

  const std::vector<uint8_t>& Data() const { return mData; }
  void Rewind() { mPos = 0; }

private:
  std::vector<uint8_t> mData;
  size_t mPos = 0;
};

} // namespace norvohost
