/*
 * Keeps parameter changes and events in plain vectors behind the VST3 interfaces, so the host and
 * a plug-in can work on the same lists. A change goes by parameter id to its one queue and takes
 * its place there by sample offset, while events stay in the order they were added. The static
 * builders only fill in an Event; the caller still has to add it to a list.
 */
#include "ProcessBuffers.h"

#include <cstring>

namespace norvohost {

using namespace vst3;

// On a bad index both outputs keep their old values.
tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= int32(mPoints.size()))
    return kInvalidArgument;
  sampleOffset = mPoints[size_t(index)].offset;
  value = mPoints[size_t(index)].value;
  return kResultOk;
}

// Reports through index where the point landed. Inserting shifts later points: with points at 0
// and 64, adding one at 32 gives index 1, and the point at 64 moves to index 2.
tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  // Points stay ordered by offset; a point at an existing offset replaces it.
  size_t i = 0;
  while (i < mPoints.size() && mPoints[i].offset < sampleOffset)
    ++i;
  if (i < mPoints.size() && mPoints[i].offset == sampleOffset)
    mPoints[i].value = value;
  else
    mPoints.insert(mPoints.begin() + long(i), Point{sampleOffset, value});
  index = int32(i);
  return kResultOk;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= int32(mQueues.size()))
    return nullptr;
  return mQueues[size_t(index)].get();
}

// A known id gets its existing queue back, so no id ever has two queues.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  for (size_t i = 0; i < mQueues.size(); ++i)
  {
    if (mQueues[i]->getParameterId() == id)
    {
      index = int32(i);
      return mQueues[i].get();
    }
  }
  mQueues.push_back(std::make_unique<ParamValueQueue>(id));
  index = int32(mQueues.size() - 1);
  return mQueues.back().get();
}

void ParameterChanges::Add(ParamID id, int32 offset, ParamValue value)
{
  int32 index = 0, pointIndex = 0;
  addParameterData(id, index)->addPoint(offset, value, pointIndex);
}

ParamValueQueue* ParameterChanges::Find(ParamID id)
{
  for (auto& q : mQueues)
    if (q->getParameterId() == id)
      return q.get();
  return nullptr;
}

tresult EventList::getEvent(int32 index, Event& e)
{
  if (index < 0 || index >= int32(mEvents.size()))
    return kInvalidArgument;
  e = mEvents[size_t(index)];
  return kResultOk;
}

tresult EventList::addEvent(Event& e)
{
  mEvents.push_back(e);
  return kResultOk;
}

Event EventList::NoteOn(int offset, int channel, int pitch, float velocity, int noteId)
{
  Event e;
  // Event holds a union, so clearing all its bytes first leaves the bus index, the flags and the
  // unused members at zero.
  std::memset(&e, 0, sizeof(e));
  e.sampleOffset = offset;
  e.type = Event::kNoteOnEvent;
  e.noteOn.channel = int16(channel);
  e.noteOn.pitch = int16(pitch);
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = noteId;
  return e;
}

Event EventList::NoteOff(int offset, int channel, int pitch, float velocity, int noteId)
{
  Event e;
  std::memset(&e, 0, sizeof(e));
  e.sampleOffset = offset;
  e.type = Event::kNoteOffEvent;
  e.noteOff.channel = int16(channel);
  e.noteOff.pitch = int16(pitch);
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = noteId;
  return e;
}

Event EventList::PolyPressure(int offset, int channel, int pitch, float pressure)
{
  Event e;
  std::memset(&e, 0, sizeof(e));
  e.sampleOffset = offset;
  e.type = Event::kPolyPressureEvent;
  e.polyPressure.channel = int16(channel);
  e.polyPressure.pitch = int16(pitch);
  e.polyPressure.pressure = pressure;
  // -1 stands for no note id, which leaves channel and pitch to identify the note.
  e.polyPressure.noteId = -1;
  return e;
}

} // namespace norvohost
