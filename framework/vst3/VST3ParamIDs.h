#pragma once

// Parameter ids the VST3 layer shows a host besides the plug-in's own 0..NParams()-1.
// They are fixed numbers, so projects keep their automation when parameters are added.

#include "IPlugConstants.h"
#include "VST3ProcessorInterfaces.h"

namespace iplug {

constexpr vst3::ParamID kBypassParamID = 0x40000000;

// Hidden parameters that carry MIDI controllers 0-127, channel pressure (128) and pitch bend
// (129) of each channel: base + channel * 130 + controller.
constexpr vst3::ParamID kMidiParamBase = 0x40010000;
constexpr int kVST3MidiChannels = 16;
constexpr int kVST3MidiCtrls = vst3::kCountCtrlNumber;
constexpr int kVST3NumMidiParams = kVST3MidiChannels * kVST3MidiCtrls;

// Events (notes and mapped controllers) kept per block; past that, releases still displace
// other messages, the rest is dropped.
constexpr int kVST3MaxBlockMidi = MIDI_BLOCK_CAPACITY;
// Block size assumed until the host sets one, and the largest 32-bit block rendered in one go.
constexpr int kVST3DefaultMaxBlock = 1024;
constexpr int kVST3MaxScratchBlock = 16384;

constexpr vst3::ParamID VST3MidiParamID(int channel, int ctrl)
{
  return kMidiParamBase + vst3::ParamID(channel * kVST3MidiCtrls + ctrl);
}

constexpr bool IsVST3MidiParamID(vst3::ParamID id)
{
  return id >= kMidiParamBase && id < kMidiParamBase + vst3::ParamID(kVST3NumMidiParams);
}

} // namespace iplug
