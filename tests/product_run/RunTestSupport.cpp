/*
 * Implements the test host and the effect subclass declared in the header. Function-local statics
 * hold the transport flag, position, process level and IOChanged count, and HostCallback reports
 * them to every effect in the process, so a test sets them before a block and the effect reads
 * them through audioMasterGetTime and the other opcodes. RunQvx2 stores its first quality rating
 * before its AQVX2 base is built, then installs the device-paced clock, unlinks quality and
 * completes one filter update at 48 kHz. The stream and measure helpers push stereo buffers
 * through processReplacing and compare outputs with delayed inputs.
 */
#include "RunTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Helpers/PersistantStorage.h"
#include "prefs/TempConfigFolder.h"

namespace runtest {

// Function-local statics are built on first use and shared by every effect and thread; tests write
// them and HostCallback reads them.
std::atomic<bool>& TransportPlaying() {
  static std::atomic<bool> s_bPlaying{false};
  return s_bPlaying;
}

std::atomic<double>& TransportPosition() {
  static std::atomic<double> s_fPosition{0.0};
  return s_fPosition;
}

std::atomic<VstInt32>& ProcessLevel() {
  static std::atomic<VstInt32> s_nLevel{kVstProcessLevelRealtime};
  return s_nLevel;
}

int64_t DevicePacedClock() {
  // A tenth of a second a reading (two a block): no block a test sends comes
  // faster than real time, nor after a quiet stretch.
  static std::atomic<int64_t> s_nNowUs{0};
  // fetch_add returns the value before the addition, so adding 100000 again gives this reading:
  // the first call returns 100000, the second 200000, and concurrent callers each get a distinct
  // reading.
  return s_nNowUs.fetch_add(100000) + 100000;
}

std::atomic<int>& IOChangedCount() {
  static std::atomic<int> s_nCount{0};
  return s_nCount;
}

// Opcodes not listed answer 0; 2400 reports VST 2.4.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetTime: {
      // Per thread: the answer stays valid while its caller reads it.
      thread_local VstTimeInfo t_Info{};
      // Only flags and samplePos are written; the other fields of the per-thread record stay zero
      // from its initialisation.
      t_Info.flags = TransportPlaying().load() ? kVstTransportPlaying : 0;
      t_Info.samplePos = TransportPosition().load();
      return reinterpret_cast<VstIntPtr>(&t_Info);
    }
    // Every request is counted and accepted, whichever effect sends it.
    case audioMasterIOChanged: IOChangedCount().fetch_add(1); return 1;
    // Only "acceptIOChanges" is answered yes; a null ptr answers 0 without reading it.
    case audioMasterCanDo: return ptr != nullptr && std::string(static_cast<const char*>(ptr)) == "acceptIOChanges";
    case audioMasterGetCurrentProcessLevel:
      return ProcessLevel().load();
    default: return 0;
  }
}

// The comma expression in the base's argument runs the lambda before AQVX2 is constructed, so the
// stored rating is in place when the base reads its settings; s_Prefs is built once and kept for
// every later instance.
RunQvx2::RunQvx2(int firstRating)
    : AQVX2((static_cast<void>([firstRating] {
               static TempConfigFolder s_Prefs;
               // Adopted while the new effect is still linked, so its first mode.
               CPersistantStorage::StorePluginInt("QR", firstRating);
             }()),
             HostCallback)) {
  SetRenderClockForTesting(&DevicePacedClock);
  setParameter(kQvx2QMLink, 0.0f);
  setSampleRate(kRate);
  // The sample rate only marks the filters; the next update designs for it.
  CompleteFilterUpdate();
}

// Sets rating and bit depth, then suspends and resumes as a host would; if the bit-depth change is
// still marked after resume, the engine is rebuilt here.
void RunQvx2::SetMode(int rating, bool bDouble) {
  setParameter(kQvx2QualityRating, static_cast<float>(rating) / 999.0f);
  setParameter(kQvx2BitDepth, bDouble ? 1.0f : 0.5f);
  suspend();
  resume();
  if (m_bBitDepthChanged.load()) ApplyQualityModeSettingsOuter();
}

void RunQvx2::SetAllGains(float value) {
  for (int i = 0; i < kQvx2NumGainParams; ++i) setParameter(i, value);
}

// Each channel gets fftSize / 2 + 1 bins set to 1.0 (4096 gives 2049), and m_nResponseResume
// restarts at 0.
void RunQvx2::SetResponseArrays(int fftSize) {
  m_nResponseFftSize = fftSize;
  m_nResponseResume = 0;
  for (auto& r : m_pfResponse) {
    r.reset(new double[static_cast<size_t>(fftSize / 2 + 1)]);
    std::fill(r.get(), r.get() + fftSize / 2 + 1, 1.0);
  }
}

// The same seed gives the same signal; left and right draw alternately from one generator, so the
// channels differ.
Stereo Noise(int frames, uint32_t seed, float amplitude) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  Stereo s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
  for (int i = 0; i < frames; ++i) {
    s.l[static_cast<size_t>(i)] = dist(gen);
    s.r[static_cast<size_t>(i)] = dist(gen);
  }
  return s;
}

Stereo Silence(int frames) {
  return Stereo{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
}

// Block sizes cycle by b % blocks.size() and the last block is cut to what remains: 1000 frames
// with {512} gives 512 then 488. Buffers are sized for the largest block; in place, the outputs
// are the input buffers themselves.
Stereo Stream(AQVX2& fx, const Stereo& input, const std::vector<int>& blocks, bool bInPlace,
              const std::function<void(size_t)>& beforeBlock) {
  const size_t total = input.Size();
  Stereo out = Silence(static_cast<int>(total));
  const int maxBlock = *std::max_element(blocks.begin(), blocks.end());
  std::vector<float> inL(static_cast<size_t>(maxBlock)), inR(inL), outL(inL), outR(inL);
  size_t pos = 0;
  for (size_t b = 0; pos < total; ++b) {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), total - pos));
    if (beforeBlock) beforeBlock(b);
    std::copy_n(input.l.begin() + static_cast<std::ptrdiff_t>(pos), n, inL.begin());
    std::copy_n(input.r.begin() + static_cast<std::ptrdiff_t>(pos), n, inR.begin());
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {bInPlace ? inL.data() : outL.data(), bInPlace ? inR.data() : outR.data()};
    fx.processReplacing(ins, outs, n);
    std::copy_n(outs[0], n, out.l.begin() + static_cast<std::ptrdiff_t>(pos));
    std::copy_n(outs[1], n, out.r.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += static_cast<size_t>(n);
  }
  return out;
}

double MaxDelayedError(const std::vector<float>& a, const std::vector<float>& b, int delay, int from) {
  double worst = 0.0;
  // A negative from starts at 0; output samples before delay are compared with 0.
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < a.size(); ++i) {
    const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) - delay;
    const double ref = (j >= 0 && static_cast<size_t>(j) < b.size()) ? b[static_cast<size_t>(j)] : 0.0;
    worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - ref));
  }
  return worst;
}

double MaxAbs(const std::vector<float>& a, int from, int to) {
  double worst = 0.0;
  // A negative to means the end of a; a to past the end is clamped to a.size().
  const size_t end = to < 0 ? a.size() : std::min(a.size(), static_cast<size_t>(to));
  for (size_t i = static_cast<size_t>(std::max(0, from)); i < end; ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(a[i])));
  return worst;
}

}  // namespace runtest
