// The committed kernel pair on its way to the audio thread.
#include "QVX2/QVX2KernelHandOver.h"

#include <algorithm>

#include "Helpers/Assert.h"

XR_REGISTER_SOURCE_FILE("QVX2/QVX2KernelHandOver");

// Allocates every buffer up front, three slots of two channels, so Publish and the audio thread
// never allocate.
CQVX2KernelHandOver::CQVX2KernelHandOver(int N) : m_nFftSize(N) {
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 2; ++c) {
      Pair& pair = m_Pairs.Slot(i);
      // N/2+1 bins: for N = 1024, 513.
      pair.pBins[c].reset(new Complex<double>[static_cast<size_t>(N / 2 + 1)]);
      pair.packed[c].reset(N);
    }
}

void CQVX2KernelHandOver::Publish(const FreqDomainConvolution<double>& left,
                                  const FreqDomainConvolution<double>& right, uint64_t settingsSerial) {
  const FreqDomainConvolution<double>* kernels[2] = {&left, &right};
  Pair& pair = m_Pairs.Writing();
  pair.bValid = true;
  pair.nSettings = settingsSerial;
  for (int c = 0; c < 2; ++c) {
    const FreqDomainConvolution<double>& k = *kernels[c];
    // A kernel of another FFT size or without a committed response marks the pair invalid, and its
    // channel keeps whatever that slot held before.
    if (k.m_nFftSize != m_nFftSize || !k.m_bHasResponse.load()) {
      pair.bValid = false;
      continue;
    }
    std::copy_n(k.m_pResponse, m_nFftSize / 2 + 1, pair.pBins[c].get());
    std::copy_n(k.m_pPackedResponse, m_nFftSize, pair.packed[c].get());
  }
  // An invalid pair is still published and counted, with its settings serial.
  m_Pairs.Publish();
  m_nPublished.fetch_add(1, std::memory_order_relaxed);
}
