#pragma once

// Reader of 4-operator hardware voice banks (sysex voice bulk dumps).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sysex/HardwarePreset.h"

class SysexImport
{
public:
  static constexpr size_t kBankFileSize = 4104;       // one 32-voice bulk dump
  static constexpr size_t kLargeBankFileSize = 16444; // four wrapped dumps of 25 voices read each
  static constexpr int kNumCoarseValues = 64;
  static constexpr int kNumFineValues = 16;
  static constexpr int kNumFixedRanges = 8;

  /** Types of the import's messages, numbered as the editor's message box
   *  numbers its icons. */
  enum EMessageType
  {
    kMessageInfo = 0,
    kMessageWarning = 2,
    kMessageError = 3
  };

  /** Appends one record per voice of the bank file at `path`, in bank order.
   *  Appends nothing when the file cannot be read or is not such a bank. */
  void ReadSysexFile(std::vector<HardwarePreset>& presets, const char* path) const;

  /** As ReadSysexFile, for the whole content of a file already in memory. */
  void ReadSysexData(std::vector<HardwarePreset>& presets, const uint8_t* data, size_t size) const;

  /** The plug-in operator (0 = A ... 3 = D) that receives operator record k of
   *  a voice; the records stand in the order OP4, OP2, OP3, OP1. */
  static constexpr int mOperatorOrder[HardwarePreset::kNumOperators] = {3, 1, 2, 0};

  /** Frequency ratio by coarse (row) and fine (column) value. */
  static const double mRatioTable[kNumCoarseValues][kNumFineValues];

  /** Base frequency in Hz of a fixed operator by fixed range (row) and the
   *  upper bits of its coarse value (column). */
  static const double mFixedFrequencyTable[kNumFixedRanges][kNumFineValues];

  /** Hz per fine step in each fixed range. */
  static constexpr double mFixedRangeScale[kNumFixedRanges] = {1, 2, 4, 8, 16, 32, 64, 128};

  /** The folder name for the import of the bank file at `sysexPath`: its file
   *  name without extension, with leading dots and blanks dropped and "/" and
   *  "\\" replaced by "_"; "Sysex Import" when nothing is left. */
  static std::string GetBankFolderName(const std::string& sysexPath);

private:
  void ReadVoice(std::vector<HardwarePreset>& presets, const uint8_t* voice) const;
};
