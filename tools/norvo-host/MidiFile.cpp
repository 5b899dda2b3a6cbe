/*
 * Converts between standard MIDI files and channel messages timed in seconds. Parsing first
 * collects the messages and tempo changes of all tracks with absolute ticks, then sorts them
 * together and walks them once, turning ticks into seconds at the tempo in force. Writing goes the
 * other way at one fixed tempo and a single track.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace norvohost {

namespace {

// A bounded big-endian reader. Reading past the end clears ok and yields zero, and ok is never set
// again, so callers can make several reads and check once.
struct Reader {
  const std::vector<uint8_t>& b;
  size_t pos;
  size_t end;
  bool ok = true;

  uint8_t U8()
  {
    if (pos >= end) { ok = false; return 0; }
    return b[pos++];
  }
  uint32_t U32()
  {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
    return v;
  }
  uint16_t U16() { uint16_t hi = U8(); return uint16_t((hi << 8) | U8()); }
  // Seven bits per byte, high group first, with the top bit meaning that more follow: 0x83 0x60 is
  // 3 * 128 + 96 = 480. A fourth byte that still has the top bit set is an error.
  uint32_t VarLen()
  {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
    {
      const uint8_t c = U8();
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  void Skip(size_t n)
  {
    // Comparing with what is left, rather than adding n to pos, cannot overflow.
    if (n > end - pos) { ok = false; pos = end; } else pos += n;
  }
};

// Either a tempo change, using usPerQuarter, or a channel message, using the three bytes.
struct TickEvent {
  uint64_t tick;
  int order;
  bool tempo;
  uint32_t usPerQuarter;
  uint8_t status, d1, d2;
};

} // namespace

bool ParseMidiFile(const std::vector<uint8_t>& bytes, std::vector<TimedMidi>& out, std::string& error)
{
  out.clear();
  Reader r{bytes, 0, bytes.size()};
  if (r.U32() != 0x4D546864 || r.U32() < 6)
  {
    error = "not a standard MIDI file";
    return false;
  }
  const uint16_t format = r.U16();
  const uint16_t nTracks = r.U16();
  const uint16_t division = r.U16();
  if (!r.ok || format > 1 || (division & 0x8000) || division == 0)
  {
    error = "unsupported MIDI file format or time division";
    return false;
  }
  r.pos = 8 + 6;

  std::vector<TickEvent> events;
  int order = 0;
  for (int t = 0; t < nTracks; ++t)
  {
    if (r.U32() != 0x4D54726B)
    {
      error = "missing track chunk";
      return false;
    }
    const uint32_t len = r.U32();
    if (!r.ok || len > r.end - r.pos)
    {
      error = "truncated track";
      return false;
    }
    // The track gets its own bounds, and the outer reader already moves to the next chunk. Bytes
    // after an end-of-track event are thus ignored.
    Reader tr{bytes, r.pos, r.pos + len};
    r.pos += len;
    uint64_t tick = 0;
    uint8_t running = 0;
    while (tr.ok && tr.pos < tr.end)
    {
      tick += tr.VarLen();
      uint8_t status = tr.U8();
      if (status == 0xFF)
      {
        const uint8_t type = tr.U8();
        const uint32_t mlen = tr.VarLen();
        if (type == 0x51 && mlen == 3)
        {
          uint32_t us = tr.U8();
          us = (us << 8) | tr.U8();
          us = (us << 8) | tr.U8();
          events.push_back({tick, order++, true, us, 0, 0, 0});
        }
        else
          tr.Skip(mlen);
        if (type == 0x2F)
          break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7)
      {
        tr.Skip(tr.VarLen());
        continue;
      }
      uint8_t d1;
      // A byte below 0x80 is already the first data byte and reuses the last channel status: after
      // 90 3C 64, the bytes 3E 64 make another 0x90 message.
      if (status < 0x80)
      {
        if (!running) { error = "data byte without status"; return false; }
        d1 = status;
        status = running;
      }
      else
      {
        running = status;
        d1 = tr.U8();
      }
      const uint8_t kind = status & 0xF0;
      // Program change (0xC0) and channel pressure (0xD0) have one data byte. Reading a second
      // would swallow the next delta time.
      const uint8_t d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : tr.U8();
      events.push_back({tick, order++, false, 0, status, uint8_t(d1 & 0x7F), uint8_t(d2 & 0x7F)});
    }
    if (!tr.ok)
    {
      error = "truncated track";
      return false;
    }
  }

  // Stability keeps file order at equal ticks, so a tempo change in the first track takes effect
  // before notes of later tracks at that tick.
  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
    return a.tick < b.tick;
  });
  double seconds = 0.0;
  uint64_t lastTick = 0;
  // The default of 120 BPM holds until the first tempo event.
  double usPerQuarter = 500000.0;
  for (const auto& e : events)
  {
    // The span since the last event is timed at the old tempo, before a new one is applied. With
    // division 480 and 500000 us per quarter, 960 ticks add 1 second.
    seconds += double(e.tick - lastTick) * usPerQuarter / (1e6 * division);
    lastTick = e.tick;
    if (e.tempo)
      usPerQuarter = e.usPerQuarter ? e.usPerQuarter : 500000.0;
    else
      out.push_back({seconds, e.status, e.d1, e.d2});
  }
  return true;
}

bool ReadMidiFile(const std::string& path, std::vector<TimedMidi>& out, std::string& error)
{
  std::ifstream f(path, std::ios::binary);
  if (!f)
  {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ParseMidiFile(bytes, out, error);
}

// Events should come in time order: one earlier than its predecessor is written with a delta of
// zero, at the predecessor's time. Negative times count as zero.
bool WriteMidiFile(const std::string& path, const std::vector<TimedMidi>& events)
{
  std::vector<uint8_t> track;
  auto varLen = [&](uint32_t v) {
    uint8_t buf[4];
    int n = 0;
    // Groups come out low first and are then written backwards, with the top bit on all but the
    // last: 480 becomes 0x83 0x60.
    do { buf[n++] = uint8_t(v & 0x7F); v >>= 7; } while (v && n < 4);
    while (n--) track.push_back(uint8_t(buf[n] | (n ? 0x80 : 0)));
  };
  // 120 BPM, 480 ticks per quarter: 960 ticks per second.
  uint64_t last = 0;
  for (const auto& e : events)
  {
    const uint64_t tick = uint64_t(std::llround(std::max(0.0, e.seconds) * 960.0));
    varLen(uint32_t(tick > last ? tick - last : 0));
    last = std::max(last, tick);
    // The status is written for each message, without running status.
    track.push_back(e.status);
    track.push_back(e.data1);
    const uint8_t kind = e.status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0)
      track.push_back(e.data2);
  }
  varLen(0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 3; i >= 0; --i) f.put(char(v >> (8 * i))); };
  f.write("MThd", 4);
  u32(6);
  // Format 0, one track, and 480 ticks per quarter as the bytes 0x01 0xE0.
  f.put(0); f.put(0); f.put(0); f.put(1); f.put(char(480 >> 8)); f.put(char(480 & 0xFF));
  f.write("MTrk", 4);
  u32(uint32_t(track.size()));
  f.write(reinterpret_cast<const char*>(track.data()), std::streamsize(track.size()));
  // A failed open shows up here too, since writes to a failed stream do nothing.
  return bool(f);
}

} // namespace norvohost
