#pragma once

#include <algorithm>
#include <vector>

// Ordered list of pointers. The list owns its objects only where a call says so
// (Delete/Empty with deleteObject). Not thread-safe.
template <class T>
class WDL_PtrList
{
public:
  WDL_PtrList() = default;
  WDL_PtrList(const WDL_PtrList&) = delete;
  WDL_PtrList& operator=(const WDL_PtrList&) = delete;
  ~WDL_PtrList() = default; // does not delete the objects

  /** Appends p; returns p. */
  T* Add(T* p) { mList.push_back(p); return p; }
  /** Inserts p before index (clamped to 0..GetSize()); returns p. */
  T* Insert(int index, T* p)
  {
    index = std::clamp(index, 0, GetSize());
    mList.insert(mList.begin() + index, p);
    return p;
  }
  /** Replaces the pointer at index (no-op out of range); returns p. */
  T* Set(int index, T* p)
  {
    if (index >= 0 && index < GetSize()) mList[index] = p;
    return p;
  }
  /** The pointer at index, or null when index is out of range. */
  T* Get(int index) const { return (index >= 0 && index < GetSize()) ? mList[index] : nullptr; }
  int GetSize() const { return static_cast<int>(mList.size()); }
  /** Index of the first entry equal to p, or -1. */
  int Find(const T* p) const
  {
    auto it = std::find(mList.begin(), mList.end(), p);
    return it == mList.end() ? -1 : static_cast<int>(it - mList.begin());
  }
  /** Removes entry index (no-op out of range), deleting the object when deleteObject. */
  void Delete(int index, bool deleteObject = false)
  {
    if (index < 0 || index >= GetSize()) return;
    T* p = mList[index];
    mList.erase(mList.begin() + index);
    if (deleteObject) delete p;
  }
  /** Removes the first entry equal to p; returns whether it was found. */
  bool DeletePtr(T* p, bool deleteObject = false)
  {
    const int i = Find(p);
    if (i < 0) return false;
    Delete(i, deleteObject);
    return true;
  }
  /** Removes every entry, deleting the objects when deleteObjects. */
  void Empty(bool deleteObjects = false)
  {
    if (deleteObjects)
      for (T* p : mList) delete p;
    mList.clear();
  }
  T* const* GetList() const { return mList.data(); }

private:
  std::vector<T*> mList;
};
