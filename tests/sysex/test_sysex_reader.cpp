/*
 * Tests how SysexImport turns sysex bytes into HardwarePreset records. Most tests build Voice
 * objects, pack them into a bank image with MakeBank or MakeLargeBank, pass the image through Read
 * and compare the resulting presets with the values put in. Rejected input shows up as an empty
 * result, so the layout and file tests compare only record counts. The ratio table is checked on
 * its own, against a data file and against literal rows, because other tests take expected values
 * from it. The file tests write images into a temporary directory and go through ReadSysexFile
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "SysexTestBanks.h"
#include "TempDir.h"
#include "sysex/SysexImport.h"

using namespace sysextest;

namespace
{
// Starts from an empty vector, so the returned size is exactly what this one call added, and 0
// means the data was refused.
std::vector<HardwarePreset> Read(const Bytes& bytes)
{
  std::vector<HardwarePreset> presets;
  SysexImport().ReadSysexData(presets, bytes.data(), bytes.size());
  return presets;
}

/** A voice with a different value in every field of every operator record. */
Voice DistinctVoice()
{
  Voice v;
  for (int k = 0; k < 4; ++k)
  {
    // Adding k to a per-field base makes a swapped record show up as well as a swapped field. The
    // bases keep narrow fields small: egBiasSens runs 3 to 6 and keyVelSens runs 7 down to 4.
    OpRecord& o = v.ops[k];
    o.attack = static_cast<uint8_t>(10 + k);
    o.decay1 = static_cast<uint8_t>(20 + k);
    o.decay2 = static_cast<uint8_t>(k); // 0 for record 0
    o.release = static_cast<uint8_t>(5 + k);
    o.decay1Level = static_cast<uint8_t>(11 + k);
    o.levelScaling = static_cast<uint8_t>(40 + k);
    o.ampModEnable = k % 2 == 1;
    o.egBiasSens = static_cast<uint8_t>(k + 3);
    o.keyVelSens = static_cast<uint8_t>(7 - k);
    o.outputLevel = static_cast<uint8_t>(60 + k);
    o.coarse = static_cast<uint8_t>(4 + k);
    o.detune = static_cast<uint8_t>(k * 2);
    o.waveform = static_cast<uint8_t>(k + 4);
    o.fine = static_cast<uint8_t>(k);
  }
  return v;
}
} // namespace

TEST(SysexReader, ReadsEveryOperatorFieldIntoTheOperatorOfItsRecord)
{
  // Unused bytes and bits all set, to show they are ignored.
  const auto presets = Read(MakeBank({DistinctVoice()}, 0, 0xFF));
  // One voice is supplied, yet the bank still holds 32. The assertion must stop the test here on a
  // short result, since presets[0] is read next.
  ASSERT_EQ(presets.size(), 32u);
  const HardwarePreset& p = presets[0];
  // The two middle entries are not in reverse order: record 1 goes to operator 1 and record 2 to
  // operator 2, so a plain 3 - k would be wrong.
  const int expectedOp[4] = {3, 1, 2, 0}; // record 0 (OP4) is D, record 3 (OP1) is A
  for (int k = 0; k < 4; ++k)
  {
    SCOPED_TRACE("record " + std::to_string(k));
    const HardwareOperator& o = p.mOperators[expectedOp[k]];
    EXPECT_EQ(o.mAttackRate, 10 + k);
    EXPECT_EQ(o.mDecay1Rate, 20 + k);
    EXPECT_EQ(o.mDecay2Rate, k);
    EXPECT_EQ(o.mReleaseRate, 5 + k);
    EXPECT_EQ(o.mDecay1Level, 11 + k);
    EXPECT_EQ(o.mLevelScaling, 40 + k);
    EXPECT_EQ(o.mAmpModEnable, k % 2 == 1);
    EXPECT_EQ(o.mEgBiasSens, k + 3);
    EXPECT_EQ(o.mKeyVelocitySens, 7 - k);
    EXPECT_EQ(o.mOutputLevel, 60 + k);
    EXPECT_EQ(o.mDetune, k * 2);
    EXPECT_EQ(o.mWaveform, k + 4);
    EXPECT_FALSE(o.mFixed);
    // Coarse picks the row and fine the column: record 1 has coarse 5 and fine 1, so it expects
    // row 5, column 1, which is 1.49. The expectation comes from the importer's own table, so this
    // proves the indexing only; the table tests below prove the numbers.
    EXPECT_DOUBLE_EQ(o.mRatio, SysexImport::mRatioTable[4 + k][k]);
    EXPECT_EQ(o.mFixedFrequency, 0.0);
  }
}

TEST(SysexReader, ReadsTheVoiceFieldsOfAll32Voices)
{
  // Fields step at different rates so that mixing up two of them fails for some voice. Voice 9,
  // for instance, has algorithm 1 but feedback 2.
  std::vector<Voice> voices(32);
  for (int i = 0; i < 32; ++i)
  {
    Voice& v = voices[i];
    v.algorithm = static_cast<uint8_t>(i % 8);
    v.feedback = static_cast<uint8_t>((i / 4) % 8);
    v.lfoSync = i % 3 == 0;
    v.lfoSpeed = static_cast<uint8_t>(i * 3);
    v.lfoDelay = static_cast<uint8_t>(99 - i);
    v.pitchModDepth = static_cast<uint8_t>(i + 1);
    v.ampModDepth = static_cast<uint8_t>(2 * i);
    v.lfoWave = static_cast<uint8_t>(i % 4);
    v.ampModSens = static_cast<uint8_t>((i / 2) % 4);
    v.pitchModSens = static_cast<uint8_t>((i + 5) % 8);
    v.transpose = static_cast<uint8_t>(i + 1); // -23 .. 8 semitones
    v.pitchBendRange = static_cast<uint8_t>(i % 13);
    v.mono = i % 2 == 1;
    v.portamento = static_cast<uint8_t>(3 * i);
    v.SetName("VOICE " + std::to_string(i + 1));
  }
  const auto presets = Read(MakeBank(voices, 0x05, 0xFF));
  ASSERT_EQ(presets.size(), 32u);
  for (int i = 0; i < 32; ++i)
  {
    SCOPED_TRACE("voice " + std::to_string(i));
    const HardwarePreset& p = presets[i];
    EXPECT_EQ(p.mName, "VOICE " + std::to_string(i + 1));
    EXPECT_EQ(p.mAlgorithm, i % 8);
    EXPECT_EQ(p.mFeedback, (i / 4) % 8);
    EXPECT_EQ(p.mLfoSync, i % 3 == 0);
    EXPECT_EQ(p.mLfoSpeed, i * 3);
    EXPECT_EQ(p.mLfoDelay, 99 - i);
    EXPECT_EQ(p.mPitchModDepth, i + 1);
    EXPECT_EQ(p.mAmpModDepth, 2 * i);
    EXPECT_EQ(p.mLfoWave, i % 4);
    EXPECT_EQ(p.mAmpModSens, (i / 2) % 4);
    EXPECT_EQ(p.mPitchModSens, (i + 5) % 8);
    // The stored value is offset by 24: voice 23 stores 24 and must read back as 0.
    EXPECT_EQ(p.mTranspose, i + 1 - 24);
    EXPECT_EQ(p.mPitchBendRange, i % 13);
    EXPECT_EQ(p.mMono, i % 2 == 1);
    EXPECT_EQ(p.mPortamentoTime, 3 * i);
  }
}

TEST(SysexReader, LargeBankGivesTheFirst25VoicesOfEachBlockInBlockOrder)
{
  std::array<std::vector<Voice>, 4> blocks;
  for (int b = 0; b < 4; ++b)
  {
    blocks[b].resize(32);
    for (int v = 0; v < 32; ++v)
    {
      blocks[b][v].SetName("B" + std::to_string(b) + " V" + std::to_string(v));
      // Gives each of the 128 voices its own number, 0 to 127, so a voice taken from the wrong
      // block or slot is caught by value as well as by name.
      blocks[b][v].lfoSpeed = static_cast<uint8_t>(b * 32 + v);
    }
  }
  Bytes file = MakeLargeBank(blocks, 0x0F);
  // The headers of the later blocks are not checked.
  file[4111 + 8] = 0x00;
  // A block is 4111 bytes: 7 leading bytes, then a 4104-byte bank dump. Offsets 8, 9 and 10 within
  // a block are therefore the manufacturer, channel and format bytes, and one of them is spoiled
  // in each later block.
  file[2 * 4111 + 9] = 0x7F;
  file[3 * 4111 + 10] = 0x00;
  const auto presets = Read(file);
  ASSERT_EQ(presets.size(), 100u);
  for (int b = 0; b < 4; ++b)
    for (int v = 0; v < 25; ++v)
    {
      // Voices 25 to 31 of a block are dropped, so preset 25 is voice 0 of block 1 with speed 32,
      // and preset 99 is voice 24 of block 3 with speed 120.
      const HardwarePreset& p = presets[25 * b + v];
      EXPECT_EQ(p.mName, "B" + std::to_string(b) + " V" + std::to_string(v));
      EXPECT_EQ(p.mLfoSpeed, b * 32 + v);
    }
}

TEST(SysexReader, AcceptsOnlyTheTwoBankLayouts)
{
  const Bytes bank = MakeBank({});
  std::array<std::vector<Voice>, 4> blocks;
  const Bytes large = MakeLargeBank(blocks);
  // Takes the image by value, so each case changes its own copy and calls can be nested to alter
  // two bytes.
  const auto with = [](Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
  };
  // Seven bytes plus a bank come to 4111, the size of one large-bank block, which on its own
  // matches neither accepted length.
  Bytes wrapped(7, 0xF0);
  wrapped.insert(wrapped.end(), bank.begin(), bank.end());
  Bytes truncated(bank.begin(), bank.end() - 1);
  Bytes padded = bank;
  padded.push_back(0xF7);

  struct Case
  {
    const char* what;
    Bytes bytes;
    size_t voices;
  };
  // The total length and a few header and end bytes decide acceptance. Byte count and checksum may
  // be wrong; the XOR guarantees a checksum that differs from the stored one. In a large bank,
  // byte 0 matters but bytes 1, 6 and 7 do not.
  const std::vector<Case> cases = {
    {"bank", bank, 32},
    {"channel 15", with(bank, 2, 0x0F), 32},
    {"channel byte 0x10", with(bank, 2, 0x10), 0},
    {"channel byte 0x20", with(bank, 2, 0x20), 0},
    {"wrong checksum", with(bank, 4102, static_cast<uint8_t>(bank[4102] ^ 0x55)), 32},
    {"wrong byte count", with(with(bank, 4, 0x7F), 5, 0x7F), 32},
    {"no sysex start", with(bank, 0, 0xF1), 0},
    {"other manufacturer", with(bank, 1, 0x42), 0},
    {"other format", with(bank, 3, 0x03), 0},
    {"no sysex end", with(bank, 4103, 0xF6), 0},
    {"one byte short", truncated, 0},
    {"one byte long", padded, 0},
    {"bank behind a 7-byte wrapper", wrapped, 0},
    {"empty", {}, 0},
    {"large bank", large, 100},
    {"large: wrong first byte", with(large, 0, 0x00), 0},
    {"large: other manufacturer", with(large, 8, 0x41), 0},
    {"large: channel byte 0x10", with(large, 9, 0x10), 0},
    {"large: other format", with(large, 10, 0x09), 0},
    {"large: no sysex end", with(large, 16443, 0x00), 0},
    {"large: first dump's own start byte", with(large, 7, 0x00), 100},
    {"large: leading bytes", with(with(large, 1, 0x00), 6, 0x00), 100},
    {"large minus one byte", Bytes(large.begin(), large.end() - 1), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.bytes).size(), c.voices) << c.what;
}

TEST(SysexReader, OperatorFrequencies)
{
  struct Case
  {
    bool fixed;
    uint8_t range, coarse, fine;
    double ratio, hz;
  };
  // With FIX, the base is ((coarse >> 2) & 15) * 16 plus fine, scaled by 2 to the power of range.
  // Coarse 13, fine 5, range 2 gives (48 + 5) * 4 = 212. When those coarse bits are 0, range 0
  // starts from 8 instead of 0, hence 8 and 9 for fine 0 and 1.
  const Case cases[] = {
    {false, 0, 2, 12, 1.47, 0},       // rows 0-3 repeat fine 7
    {false, 5, 4, 0, 1.0, 0},         // the range is ignored without FIX
    {false, 0, 0, 15, 0.93, 0},
    {false, 0, 23, 4, 7.4, 0},
    {false, 0, 63, 15, 27.57, 0},
    {false, 0, 64, 3, 26.27, 0},      // coarse above 63 uses row 63
    {false, 0, 255, 0, 25.95, 0},
    {true, 2, 13, 5, 0, 212},         // 5 x 4 + 192
    {true, 0, 0, 0, 0, 8},
    {true, 0, 3, 1, 0, 9},            // coarse bits 1-0 do not count
    {true, 3, 7, 0, 0, 128},
    {true, 7, 63, 15, 0, 15 * 128 + 30720},
    {true, 0, 255, 15, 0, 15 + 240},  // (255 >> 2) & 15 = 15
  };
  for (const Case& c : cases)
  {
    Voice v;
    // Record 3 is the one that lands in operator 0, which is read back below.
    v.ops[3].fixed = c.fixed;
    v.ops[3].fixedRange = c.range;
    v.ops[3].coarse = c.coarse;
    v.ops[3].fine = c.fine;
    const auto presets = Read(MakeBank({v}));
    ASSERT_EQ(presets.size(), 32u);
    const HardwareOperator& a = presets[0].mOperators[0];
    SCOPED_TRACE("coarse " + std::to_string(c.coarse) + " fine " + std::to_string(c.fine));
    EXPECT_EQ(a.mFixed, c.fixed);
    // Exactly one of the two results is in use: a fixed operator reports ratio 0, and a ratio
    // operator reports frequency 0.
    EXPECT_DOUBLE_EQ(a.mRatio, c.ratio);
    EXPECT_DOUBLE_EQ(a.mFixedFrequency, c.hz);
  }
}

TEST(SysexReader, RatioTableMatchesThePublishedTableInEveryCell)
{
  std::FILE* f = std::fopen(NORVO_TEST_DATA_DIR "/ratios.tsv", "r");
  ASSERT_NE(f, nullptr);
  int cells = 0;
  for (int row = 0; row < 64; ++row)
    for (int fine = 0; fine < 16; ++fine)
    {
      double published = 0;
      // The %lf conversion skips tabs and line breaks alike, so only the order of the numbers
      // matters: row by row, fine 0 to 15.
      ASSERT_EQ(std::fscanf(f, "%lf", &published), 1) << row << "/" << fine;
      EXPECT_EQ(SysexImport::mRatioTable[row][fine], published) << row << "/" << fine;
      ++cells;
    }
  double extra = 0;
  // A further number after the 1024th would mean the data file has a different shape from the
  // table.
  EXPECT_NE(std::fscanf(f, "%lf", &extra), 1);
  std::fclose(f);
  EXPECT_EQ(cells, 1024);
}

TEST(SysexReader, RatioTableMatchesThePublishedRows)
{
  const double coarse[64] = {0.5, 0.71, 0.78, 0.87, 1, 1.41, 1.57, 1.73, 2, 2.82, 3, 3.14, 3.46, 4, 4.24, 4.71,
                             5, 5.19, 5.65, 6, 6.28, 6.92, 7, 7.07, 7.85, 8, 8.48, 8.65, 9, 9.42, 9.89, 10,
                             10.38, 10.99, 11, 11.3, 12, 12.11, 12.56, 12.72, 13, 13.84, 14, 14.1, 14.13, 15,
                             15.55, 15.57, 15.7, 16.96, 17.27, 17.3, 18.37, 18.84, 19.03, 19.78, 20.41, 20.76,
                             21.2, 21.98, 22.49, 23.55, 24.22, 25.95};
  for (int row = 0; row < 64; ++row)
  {
    EXPECT_EQ(SysexImport::mRatioTable[row][0], coarse[row]) << "row " << row;
    // Equality has to be allowed because rows 0 to 3 stay flat from fine 7 onwards.
    for (int fine = 1; fine < 16; ++fine)
      EXPECT_GE(SysexImport::mRatioTable[row][fine], SysexImport::mRatioTable[row][fine - 1]) << row << "/" << fine;
    for (int fine = 8; fine < 16 && row < 4; ++fine)
      EXPECT_EQ(SysexImport::mRatioTable[row][fine], SysexImport::mRatioTable[row][7]) << row << "/" << fine;
  }
  const double row5[16] = {1.41, 1.49, 1.58, 1.67, 1.76, 1.85, 1.93, 2.02,
                           2.11, 2.2, 2.29, 2.37, 2.46, 2.55, 2.64, 2.73};
  const double row63[16] = {25.95, 26.05, 26.16, 26.27, 26.38, 26.49, 26.59, 26.7,
                            26.81, 26.92, 27.03, 27.13, 27.24, 27.35, 27.46, 27.57};
  for (int fine = 0; fine < 16; ++fine)
  {
    EXPECT_EQ(SysexImport::mRatioTable[5][fine], row5[fine]);
    EXPECT_EQ(SysexImport::mRatioTable[63][fine], row63[fine]);
  }
}

TEST(SysexReader, NamesLoseOuterWhiteSpaceOnlyAndKeepRawBytes)
{
  struct Case
  {
    std::string stored; // ten bytes
    std::string name;
  };
  // The name with NUL bytes needs an explicit length, since building it from a plain literal would
  // stop after "AB". NULs are not white space here, so that name keeps all ten characters.
  const Case cases[] = {
    {"          ", ""},
    {"  E.PIANO ", "E.PIANO"},
    {"\tBASS\r\n\v\f ", "BASS"},
    {"IN  SIDE  ", "IN  SIDE"},
    {std::string("AB\0\0\0\0\0\0\0\0", 10), std::string("AB\0\0\0\0\0\0\0\0", 10)},
    {"A/B\xC3\xA9\xFF:   ", "A/B\xC3\xA9\xFF:"},
    {"0123456789", "0123456789"},
  };
  for (const Case& c : cases)
  {
    Voice v;
    // Guards the fixed ten-byte copy below against a mistyped case.
    ASSERT_EQ(c.stored.size(), 10u);
    std::memcpy(v.name.data(), c.stored.data(), 10);
    const auto presets = Read(MakeBank({v}));
    ASSERT_EQ(presets.size(), 32u);
    EXPECT_EQ(presets[0].mName, c.name);
  }
}

TEST(SysexReaderFile, ReadsBankFilesAndRejectsEverythingElse)
{
  TempDir dir;
  std::array<std::vector<Voice>, 4> blocks;
  WriteFile(dir / "bank.syx", MakeBank({}));
  WriteFile(dir / "large.syx", MakeLargeBank(blocks));
  WriteFile(dir / "empty.syx", {});
  Bytes bad = MakeBank({});
  bad[2] = 0x10;
  WriteFile(dir / "channel.syx", bad);
  // Twice the large-bank length, so it fits neither layout.
  WriteFile(dir / "long.syx", Bytes(16444 * 2, 0xF0));
  ::mkdir((dir / "folder.syx").c_str(), 0755);
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader that
  // did so would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo.syx").c_str(), 0644), 0); // would block a plain open

  struct Case
  {
    std::string path;
    size_t voices;
  };
  // The path below bank.syx treats a regular file as a directory, so it cannot be opened.
  const Case cases[] = {
    {dir / "bank.syx", 32},
    {dir / "large.syx", 100},
    {dir / "empty.syx", 0},
    {dir / "channel.syx", 0},
    {dir / "long.syx", 0},
    {dir / "folder.syx", 0},
    {dir / "fifo.syx", 0},
    {dir / "missing.syx", 0},
    {dir / "bank.syx/inside", 0},
    {"", 0},
  };
  for (const Case& c : cases)
  {
    std::vector<HardwarePreset> presets;
    SysexImport().ReadSysexFile(presets, c.path.c_str());
    EXPECT_EQ(presets.size(), c.voices) << c.path;
  }

  // Null is tested apart from the table because Case holds a std::string. The three existing
  // records must survive that call, and the next one adds 32 to make 35.
  std::vector<HardwarePreset> presets(3);
  SysexImport().ReadSysexFile(presets, nullptr);
  EXPECT_EQ(presets.size(), 3u);
  SysexImport().ReadSysexFile(presets, (dir / "bank.syx").c_str());
  EXPECT_EQ(presets.size(), 35u) << "records are appended";
}
