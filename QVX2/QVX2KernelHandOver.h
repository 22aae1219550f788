// The committed kernel pair on its way to the audio thread. The idle side
// designs and commits the two channel kernels; the audio thread must take
// both together between frames, never wait for the idle side and never read
// a pair while it is written: a triple buffer of pairs (Helpers/TripleBuffer.h).
// The idle side copies both committed responses into its own pair and
// publishes it; the audio thread takes the newest when its block's plan
// says so (QVX2/QVX2BlockPlan.h) and multiplies by its copy until the next
// take, however many pairs are published meanwhile.
//
// Each pair carries the serial of the settings a real-time block posted for
// its design (0: designed from the parameters as they stood), so that the
// audio thread knows when the design it asked for has arrived.
//
// Thread contract: built and destroyed on the idle side with the engine (the
// only allocation); Publish on the idle side, one call at a time (the owner
// serialises them); TakeNewest and InUse on the audio thread, one block at a
// time, never waiting, allocating or throwing. Blocks on different threads
// must be ordered by the caller (the effect's audio-busy flag orders them).
// PublishedCount on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Helpers/Complex.h"
#include "Helpers/FFTRealCommon.h"
#include "Helpers/FreqDomainConvolution.h"
#include "Helpers/TripleBuffer.h"

class CQVX2KernelHandOver {
 public:
  // Both channels' committed responses as bins (N/2+1) and in the FFT's
  // packed order (N, see FreqDomainConvolution).
  struct Pair {
    bool bValid = false;  // false until a pair of committed kernels is copied in
    uint64_t nSettings = 0;  // the posted settings' serial it was designed from; 0: none
    std::unique_ptr<Complex<double>[]> pBins[2];
    FFTRealArray<double> packed[2];
  };

  // For kernels of FFT size N; throws std::bad_alloc. The audio thread
  // starts on a pair that is not valid.
  explicit CQVX2KernelHandOver(int N);
  CQVX2KernelHandOver(const CQVX2KernelHandOver&) = delete;
  CQVX2KernelHandOver& operator=(const CQVX2KernelHandOver&) = delete;

  // Copies the committed responses of both kernels (of this FFT size) into
  // the idle side's pair and publishes it; valid only when both have one.
  // [idle side]
  void Publish(const FreqDomainConvolution<double>& left, const FreqDomainConvolution<double>& right,
               uint64_t settingsSerial = 0);
  // Takes the newest published pair when the audio thread has not taken it
  // yet. [audio thread, between frames]
  const Pair& TakeNewest() noexcept {
    m_Pairs.TakeNewest();
    return m_Pairs.Reading();
  }
  // The pair the audio thread took last. [audio thread]
  const Pair& InUse() const noexcept { return m_Pairs.Reading(); }
  // Pairs published since the hand-over was built: one per committed
  // design. [any thread]
  unsigned PublishedCount() const { return m_nPublished.load(std::memory_order_relaxed); }

 private:
  const int m_nFftSize;
  CTripleBuffer<Pair> m_Pairs;
  std::atomic<unsigned> m_nPublished{0};  // written by Publish
};
