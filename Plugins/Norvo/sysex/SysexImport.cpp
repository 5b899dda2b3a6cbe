#include "sysex/SysexImport.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr uint8_t kManufacturerId = 0x43;
constexpr uint8_t kMaxChannelByte = 0x0F; // sub-status 0 with any channel
constexpr uint8_t kVoiceBankFormat = 0x04;

constexpr size_t kDumpVoicesOffset = 6;
constexpr size_t kVoiceSize = 128;
constexpr int kVoicesPerDump = 32;
constexpr size_t kLargeBlockSize = 4111; // 7 leading bytes, then one bulk dump
constexpr size_t kLargeBlockLead = 7;
constexpr int kLargeBlocks = 4;
constexpr int kVoicesPerLargeBlock = 25;

constexpr size_t kNameOffset = 57;
constexpr size_t kNameLength = 10;

/** Whether the bulk dump starting at `dump` (its 0xF0) holds a voice bank. Byte
 *  count and checksum are not checked: many banks in circulation get them wrong. */
bool IsVoiceBankHeader(const uint8_t* dump)
{
  return dump[1] == kManufacturerId && dump[2] <= kMaxChannelByte && dump[3] == kVoiceBankFormat;
}

bool IsWhiteSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** Reads the whole regular file at `path` if its size is one of the two bank
 *  sizes; anything else (a folder, a device, another size) gives false. */
bool ReadBankBytes(const char* path, std::vector<uint8_t>& bytes)
{
  if (!path || !*path)
    return false;
  // Non-blocking, so that a FIFO cannot stall the caller before it is rejected.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return false;
  bool ok = false;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
      && (st.st_size == static_cast<off_t>(SysexImport::kBankFileSize)
          || st.st_size == static_cast<off_t>(SysexImport::kLargeBankFileSize)))
  {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size())
    {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    ok = done == bytes.size();
  }
  ::close(fd);
  return ok;
}
} // namespace

void SysexImport::ReadSysexFile(std::vector<HardwarePreset>& presets, const char* path) const
{
  std::vector<uint8_t> bytes;
  if (ReadBankBytes(path, bytes))
    ReadSysexData(presets, bytes.data(), bytes.size());
}

void SysexImport::ReadSysexData(std::vector<HardwarePreset>& presets, const uint8_t* data, size_t size) const
{
  if (!data || (size != kBankFileSize && size != kLargeBankFileSize))
    return;
  if (data[0] != kSysexStart || data[size - 1] != kSysexEnd)
    return;

  if (size == kBankFileSize)
  {
    if (!IsVoiceBankHeader(data))
      return;
    for (int i = 0; i < kVoicesPerDump; ++i)
      ReadVoice(presets, data + kDumpVoicesOffset + kVoiceSize * i);
  }
  else
  {
    // Only the first block's header is checked; the others are taken as they come.
    if (!IsVoiceBankHeader(data + kLargeBlockLead))
      return;
    for (int b = 0; b < kLargeBlocks; ++b)
      for (int v = 0; v < kVoicesPerLargeBlock; ++v)
        ReadVoice(presets, data + kLargeBlockLead + kDumpVoicesOffset + kLargeBlockSize * b + kVoiceSize * v);
  }
}

void SysexImport::ReadVoice(std::vector<HardwarePreset>& presets, const uint8_t* voice) const
{
  HardwarePreset preset;

  for (int k = 0; k < HardwarePreset::kNumOperators; ++k)
  {
    const uint8_t* rec = voice + 10 * k;
    HardwareOperator& op = preset.mOperators[mOperatorOrder[k]];
    op.mAttackRate = rec[0];
    op.mDecay1Rate = rec[1];
    op.mDecay2Rate = rec[2];
    op.mReleaseRate = rec[3];
    op.mDecay1Level = rec[4];
    op.mLevelScaling = rec[5];
    op.mAmpModEnable = (rec[6] >> 6) & 1;
    op.mEgBiasSens = (rec[6] >> 3) & 7;
    op.mKeyVelocitySens = rec[6] & 7;
    op.mOutputLevel = rec[7];
    const int coarse = rec[8];
    op.mDetune = rec[9] & 7;

    const uint8_t fixByte = voice[73 + 2 * k];
    const uint8_t waveByte = voice[74 + 2 * k];
    op.mWaveform = (waveByte >> 4) & 7;
    const int fine = waveByte & 15;
    const bool fixed = (fixByte >> 3) & 1;
    const int fixedRange = fixByte & 7;
    if (!fixed)
    {
      op.mRatio = mRatioTable[std::min(coarse, kNumCoarseValues - 1)][std::min(fine, kNumFineValues - 1)];
    }
    else
    {
      op.mFixed = true;
      op.mFixedFrequency = fine * mFixedRangeScale[fixedRange] + mFixedFrequencyTable[fixedRange][(coarse >> 2) & 15];
    }
  }

  preset.mAlgorithm = voice[40] & 7;
  preset.mFeedback = (voice[40] >> 3) & 7;
  preset.mLfoSync = (voice[40] >> 6) & 1;
  preset.mLfoSpeed = voice[41];
  preset.mLfoDelay = voice[42];
  preset.mPitchModDepth = voice[43];
  preset.mAmpModDepth = voice[44];
  preset.mLfoWave = voice[45] & 3;
  preset.mAmpModSens = (voice[45] >> 2) & 3;
  preset.mPitchModSens = (voice[45] >> 4) & 7;
  preset.mTranspose = voice[46] - 24;
  preset.mPitchBendRange = voice[47];
  preset.mMono = (voice[48] >> 3) & 1;
  preset.mPortamentoTime = voice[49];

  const char* name = reinterpret_cast<const char*>(voice + kNameOffset);
  size_t begin = 0;
  size_t end = kNameLength;
  while (begin < end && IsWhiteSpace(name[begin]))
    ++begin;
  while (end > begin && IsWhiteSpace(name[end - 1]))
    --end;
  preset.mName.assign(name + begin, end - begin);

  presets.push_back(std::move(preset));
}

std::string SysexImport::GetBankFolderName(const std::string& sysexPath)
{
  std::string name = sysexPath.substr(sysexPath.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) // a name that begins with its only dot keeps it
    name.erase(dot);
  // A leading dot would hide the folder from the preset tree.
  name.erase(0, name.find_first_not_of(". "));
  std::replace(name.begin(), name.end(), '\\', '_');
  std::replace(name.begin(), name.end(), '/', '_');
  return name.empty() ? "Sysex Import" : name;
}
