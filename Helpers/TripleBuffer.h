// A value handed from one thread to another, newest wins, neither waiting:
// three slots, one the writer's, one the reader's and one in the middle. The
// writer fills its own slot and trades it for the middle one with one atomic
// exchange (Publish); the reader, when the middle holds a value it has not
// taken, trades its own slot for that one the same way (TakeNewest). Neither
// side ever holds the other's slot, so the writer may write again at once
// and the reader reads its slot until its next take, however many values
// are published meanwhile; a value never taken is written over.
//
// Thread contract: one writer at a time (Writing, Publish) and one reader at
// a time (TakeNewest, Reading, HasNewer); each side's callers are ordered by
// their owner. Nothing here allocates, waits or throws.
#pragma once

#include <atomic>

template <typename T>
class CTripleBuffer {
 public:
  CTripleBuffer() = default;
  CTripleBuffer(const CTripleBuffer&) = delete;
  CTripleBuffer& operator=(const CTripleBuffer&) = delete;

  // [writer] The slot to fill before Publish.
  T& Writing() noexcept { return m_Slots[m_nWriter]; }
  // [writer] Hands the filled slot to the reader. Release: a reader that
  // takes it sees it written.
  void Publish() noexcept {
    m_nWriter = m_nMiddle.exchange(m_nWriter | kFresh, std::memory_order_acq_rel) & kIndex;
  }
  // [reader] True when a value was published since the last take.
  bool HasNewer() const noexcept { return (m_nMiddle.load(std::memory_order_acquire) & kFresh) != 0; }
  // [reader] Takes the newest value when there is one not yet taken; true
  // when it did.
  bool TakeNewest() noexcept {
    if (!HasNewer()) return false;
    m_nReader = m_nMiddle.exchange(m_nReader, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  // [reader] The value taken last (a slot's starting value before any).
  const T& Reading() const noexcept { return m_Slots[m_nReader]; }
  // For setting all slots up before either side starts.
  T& Slot(int i) noexcept { return m_Slots[i]; }

 private:
  // The middle slot's index carries this bit until the reader takes it.
  static constexpr unsigned kFresh = 4;
  static constexpr unsigned kIndex = 3;

  T m_Slots[3]{};
  unsigned m_nWriter = 0;  // the writer's only
  std::atomic<unsigned> m_nMiddle{1};
  unsigned m_nReader = 2;  // the reader's only
};
