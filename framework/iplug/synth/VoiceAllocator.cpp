/*
 * Routes each note-on and note-off to a polyphonic or monophonic path and drives the voices
 * through StartVoice and Release. The polyphonic path keeps its state per voice in mHeld and
 * mSustained, while the monophonic path keeps one list of held keys plus the key now sounding.
 * Both paths share the pedal flag: a note-off under the pedal only marks the note, and
 * SetSustain(false) later acts on those marks. Voices have to be added first, since notes are
 * ignored while there are none.
 */
#include "VoiceAllocator.h"

namespace iplug
{

VoiceAllocator::VoiceAllocator(EPolyMode mode)
  : mPolyMode(mode == kPolyModeMono ? kPolyModeMono : kPolyModePoly)
{
}

bool VoiceAllocator::AddVoice(SynthVoice* voice, int zone)
{
  if (!voice || mNumVoices >= kMaxVoices)
    return false;
  mVoices[mNumVoices] = voice;
  mZones[mNumVoices] = zone;
  mHeld[mNumVoices] = false;
  mSustained[mNumVoices] = false;
  ++mNumVoices;
  return true;
}

void VoiceAllocator::SetPolyMode(EPolyMode mode)
{
  // Any value other than mono counts as poly, as in the constructor, so the comparison below sees
  // only the two real modes.
  const EPolyMode newMode = (mode == kPolyModeMono) ? kPolyModeMono : kPolyModePoly;
  if (newMode == mPolyMode)
    return;
  // Notes held in the old mode have no bookkeeping in the new one.
  ReleaseAll();
  mPolyMode = newMode;
}

bool VoiceAllocator::KeyMatches(int voiceKey, int voiceChannel, int key, int channel) const
{
  return voiceKey == key && (!mMatchChannel || voiceChannel == channel);
}

void VoiceAllocator::StartVoice(int index, int key, int channel, double velocity, const VoiceInputs& inputs)
{
  SynthVoice* v = mVoices[index];
  // Read before Trigger, which may itself make the voice busy; the flag must describe the state
  // before this note.
  const bool wasBusy = v->GetBusy();
  v->SetKey(key);
  v->SetChannel(channel);
  v->SetGain(1.0);
  v->SetPitchBend(inputs.pitchBend);
  v->SetPressure(inputs.pressure);
  v->SetTimbre(inputs.timbre);
  // The counter is incremented first, so the first note gets 1 and later notes get larger values,
  // which is what stealing compares.
  v->SetTriggerTime(++mTriggerCounter);
  v->Trigger(velocity, wasBusy);
}

void VoiceAllocator::NoteOn(int key, int channel, double velocity, const VoiceInputs& inputs)
{
  if (mNumVoices == 0 || key < 0 || key >= kNumKeys)
    return;
  if (mPolyMode == kPolyModeMono)
    NoteOnMono(key, channel, velocity, inputs);
  else
    NoteOnPoly(key, channel, velocity, inputs);
}

void VoiceAllocator::NoteOff(int key, int channel)
{
  if (mNumVoices == 0)
    return;
  if (mPolyMode == kPolyModeMono)
    NoteOffMono(key, channel);
  else
    NoteOffPoly(key, channel);
}

void VoiceAllocator::NoteOnPoly(int key, int channel, double velocity, const VoiceInputs& inputs)
{
  int chosen = -1;
  for (int n = 1; n <= mNumVoices; ++n)
  {
    // With 4 voices and voice 2 chosen last, the order is 3, 0, 1, 2. The initial -1 makes the
    // first search start at voice 0.
    const int i = (mLastChosen + n) % mNumVoices;
    if (!mVoices[i]->GetBusy())
    {
      chosen = i;
      break;
    }
  }
  if (chosen < 0)
  {
    chosen = 0;
    for (int i = 1; i < mNumVoices; ++i)
    {
      if (mVoices[i]->GetTriggerTime() < mVoices[chosen]->GetTriggerTime())
        chosen = i;
    }
  }
  mLastChosen = chosen;
  mHeld[chosen] = true;
  // A stolen voice may still carry the pedal mark of its old note; left set, pedal up would
  // release the new note.
  mSustained[chosen] = false;
  StartVoice(chosen, key, channel, velocity, inputs);
}

void VoiceAllocator::NoteOffPoly(int key, int channel)
{
  for (int i = 0; i < mNumVoices; ++i)
  {
    SynthVoice* v = mVoices[i];
    // Voices already waiting on the pedal have mHeld false and are skipped. There is no early
    // exit, so a key held on two voices ends on both.
    if (!mHeld[i] || !KeyMatches(v->GetKey(), v->GetChannel(), key, channel))
      continue;
    mHeld[i] = false;
    if (mSustain)
      mSustained[i] = true;
    else
      v->Release();
  }
}

int VoiceAllocator::FindHeld(int key, int channel) const
{
  for (int p = 0; p < mNumHeld; ++p)
  {
    if (KeyMatches(mHeldKeys[p].key, mHeldKeys[p].channel, key, channel))
      return p;
  }
  return -1;
}

void VoiceAllocator::RemoveHeld(int position)
{
  for (int p = position; p + 1 < mNumHeld; ++p)
    mHeldKeys[p] = mHeldKeys[p + 1];
  --mNumHeld;
}

void VoiceAllocator::MonoTriggerAll(const HeldKey& note)
{
  for (int i = 0; i < mNumVoices; ++i)
    StartVoice(i, note.key, note.channel, note.velocity, note.inputs);
  mMonoKey = note.key;
  mMonoChannel = note.channel;
  mMonoSustained = false;
}

void VoiceAllocator::MonoReleaseAll()
{
  for (int i = 0; i < mNumVoices; ++i)
    mVoices[i]->Release();
  mMonoKey = -1;
  mMonoSustained = false;
}

void VoiceAllocator::NoteOnMono(int key, int channel, double velocity, const VoiceInputs& inputs)
{
  // A key pressed again moves to the end of the list instead of appearing twice, so one note-off
  // removes it.
  const int existing = FindHeld(key, channel);
  if (existing >= 0)
    RemoveHeld(existing);
  if (mNumHeld == kMaxHeld)
    RemoveHeld(0);
  mHeldKeys[mNumHeld++] = HeldKey{key, channel, velocity, inputs};
  MonoTriggerAll(mHeldKeys[mNumHeld - 1]);
}

void VoiceAllocator::NoteOffMono(int key, int channel)
{
  const int position = FindHeld(key, channel);
  if (position < 0)
    return;
  RemoveHeld(position);
  // Releasing a key that is not sounding only shortens the list: with 60 then 64 held, letting go
  // of 60 leaves 64 playing undisturbed.
  const bool sounding = (mMonoKey >= 0) && KeyMatches(mMonoKey, mMonoChannel, key, channel);
  if (!sounding)
    return;
  if (mSustain)
  {
    // The pedal keeps the note as it is; SetSustain(false) settles it.
    mMonoSustained = true;
    return;
  }
  if (mNumHeld > 0)
    MonoTriggerAll(mHeldKeys[mNumHeld - 1]);
  else
    MonoReleaseAll();
}

void VoiceAllocator::SetSustain(bool down)
{
  if (down == mSustain)
    return;
  mSustain = down;
  if (down)
    return;

  if (mPolyMode == kPolyModeMono)
  {
    if (mMonoSustained)
    {
      // Falls back to the newest key still down, with the velocity and inputs stored at its
      // note-on.
      if (mNumHeld > 0)
        MonoTriggerAll(mHeldKeys[mNumHeld - 1]);
      else
        MonoReleaseAll();
    }
    return;
  }

  for (int i = 0; i < mNumVoices; ++i)
  {
    if (mSustained[i])
    {
      mSustained[i] = false;
      mVoices[i]->Release();
    }
  }
}

void VoiceAllocator::ReleaseAll()
{
  for (int i = 0; i < mNumVoices; ++i)
  {
    // Idle voices too: a voice whose carriers have ended may still hold
    // envelopes that a later algorithm makes carriers, and after this no
    // note-off reaches them.
    mVoices[i]->Release();
    mHeld[i] = false;
    mSustained[i] = false;
  }
  // The pedal flag is left as it was, so a pedal still down goes on deferring later note-offs.
  mNumHeld = 0;
  mMonoKey = -1;
  mMonoSustained = false;
}

void VoiceAllocator::Clear()
{
  ReleaseAll();
  for (int i = 0; i < mNumVoices; ++i)
  {
    mVoices[i]->SetKey(-1);
    mVoices[i]->SetGain(0.);
  }
  // The next polyphonic search starts at voice 0 again.
  mLastChosen = -1;
}

int VoiceAllocator::GetNumBusyVoices() const
{
  int n = 0;
  for (int i = 0; i < mNumVoices; ++i)
    n += mVoices[i]->GetBusy() ? 1 : 0;
  return n;
}

} // namespace iplug
