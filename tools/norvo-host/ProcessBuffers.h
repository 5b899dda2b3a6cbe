/*
 * Holds what passes between host and plug-in around one process call: a list of queues with one
 * queue per parameter, and a list of events. The overridden methods are the plug-in's view, and
 * the others give the host direct access to the same vectors. Nothing here empties itself, so
 * entries stay until Clear is called.
 */
#pragma once

// Host-side processing data: parameter changes (in and out) and event lists.

#include <memory>
#include <vector>

#include "HostObject.h"
#include "VST3ProcessorInterfaces.h"

namespace norvohost {

class ParamValueQueue final : public HostObject<vst3::IParamValueQueue> {
public:
  explicit ParamValueQueue(vst3::ParamID id) : mId(id) {}

  vst3::ParamID getParameterId() override { return mId; }
  vst3::int32 getPointCount() override { return vst3::int32(mPoints.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

  struct Point {
    vst3::int32 offset;
    vst3::ParamValue value;
  };
  const std::vector<Point>& Points() const { return mPoints; }

private:
  vst3::ParamID mId;
  // Strictly ascending by offset without duplicates, which holds because addPoint is the only
  // writer.
  std::vector<Point> mPoints;
};

class ParameterChanges final : public HostObject<vst3::IParameterChanges> {
public:
  vst3::int32 getParameterCount() override { return vst3::int32(mQueues.size()); }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

  // Host side: adds one point to the queue of `id`.
  void Add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);
  // Returns null when the id has no queue; unlike addParameterData it never creates one.
  ParamValueQueue* Find(vst3::ParamID id);
  // Destroys the queues, so pointers handed out earlier must not be used afterwards.
  void Clear() { mQueues.clear(); }
  bool Empty() const { return mQueues.empty(); }

private:
  // Held by pointer so that queue addresses already handed out stay valid when the vector grows.
  std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
};

class EventList final : public HostObject<vst3::IEventList> {
public:
  vst3::int32 getEventCount() override { return vst3::int32(mEvents.size()); }
  vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
  vst3::tresult addEvent(vst3::Event& e) override;

  // Takes a const reference, so the result of NoteOn and the other builders can be passed
  // directly, which addEvent does not allow.
  void Add(const vst3::Event& e) { mEvents.push_back(e); }
  void Clear() { mEvents.clear(); }
  const std::vector<vst3::Event>& Events() const { return mEvents; }

  static vst3::Event NoteOn(int offset, int channel, int pitch, float velocity, int noteId = -1);
  static vst3::Event NoteOff(int offset, int channel, int pitch, float velocity = 0.f, int noteId = -1);
  static vst3::Event PolyPressure(int offset, int channel, int pitch, float pressure);

private:
  std::vector<vst3::Event> mEvents;
};

} // namespace norvohost
