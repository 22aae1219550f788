/*
 * Hosts one VST 2.4 effect loaded from a shared library. Load opens the module, calls
 * VSTPluginMain with HostCallback and stores the host in the record's resvd1; Start sends open,
 * sample rate, block size and resume; Dispatch and Process then carry host-to-effect calls,
 * optionally under one recursive lock, while HostCallback routes effect-to-host calls to Answer.
 * Thread-local state tells which host is loading, whether the thread is the audio thread, which
 * dispatch is under way and whether a teardown call is in progress, so Answer can count and log
 * calls by thread and phase. Timing figures accumulate under m_FiguresMutex until TakeCallFigures
 * returns and resets them.
 */
#include "tools/qvxhost/PluginHost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The host whose effect is being created on this thread: effects call the
// host before their record exists, or before resvd1 points to the host.
thread_local PluginHost* t_pLoading = nullptr;
// Set only by MarkAudioThread; Record and Answer test it before comparing with the user-interface
// thread, so an audio-marked thread is never logged as the UI.
thread_local bool t_bAudioThread = false;
// The innermost dispatcher call under way on this thread: its host and its
// serial number there (0: none).
struct DispatchUnderWay {
  const PluginHost* host = nullptr;
  uint64_t serial = 0;
};
// Saved and restored around each Dispatch so a nested call leaves the outer one current;
// NoteAutomation reads it to tell which call an automation came from.
thread_local DispatchUnderWay t_Dispatch;
// A suspend or close under way on this thread.
thread_local bool t_bInTeardownCall = false;
// A nested scope keeps the flag set while an outer teardown is under way: an effect that calls
// back during effClose still counts as in teardown; the destructor restores the outer value.
struct TeardownCallScope {
  const bool outer = t_bInTeardownCall;
  explicit TeardownCallScope(bool teardown) { t_bInTeardownCall = outer || teardown; }
  ~TeardownCallScope() { t_bInTeardownCall = outer; }
};
// Initialised at namespace scope, so HostClockMs measures from program start.
const std::chrono::steady_clock::time_point g_ProgramStart = std::chrono::steady_clock::now();

// Our own texts to the effect stay within 63 characters and a terminator,
// so that an effect with a 64-byte buffer is safe.
void CopyHostText(void* ptr, const std::string& text) {
  // A null ptr writes nothing; a 100-character text is cut to 63 characters with the terminator at
  // byte 63.
  if (!ptr) return;
  const size_t n = std::min<size_t>(text.size(), 63);
  std::memcpy(ptr, text.data(), n);
  static_cast<char*>(ptr)[n] = 0;
}

using EntryProc = AEffect* (*)(audioMasterCallback);

}  // namespace

// Bytes are taken from the most significant end; four printable bytes show as characters plus hex,
// otherwise only hex. The longest form, "'abcd' (0x12345678)", fits the 32-byte buffer.
std::string FourCCText(VstInt32 code) {
  char text[32];
  const auto u = static_cast<uint32_t>(code);
  const char c[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                     static_cast<char>(u)};
  bool printable = true;
  // Bytes of 0x80 and above fail either test whether char is signed or not.
  for (char ch : c) printable = printable && ch >= 0x20 && ch < 0x7F;
  if (printable)
    std::snprintf(text, sizeof text, "'%c%c%c%c' (0x%08X)", c[0], c[1], c[2], c[3], u);
  else
    std::snprintf(text, sizeof text, "0x%08X", u);
  return text;
}

// Named bits are joined by spaces and removed from rest; any bits left are appended in hex. Flags
// of 0 give an empty string.
std::string FlagsText(VstInt32 flags) {
  static const struct {
    VstInt32 bit;
    const char* name;
  } kNames[] = {{effFlagsHasEditor, "HasEditor"},     {effFlagsHasClip, "HasClip"},
                {effFlagsHasVu, "HasVu"},             {effFlagsCanMono, "CanMono"},
                {effFlagsCanReplacing, "CanReplacing"}, {effFlagsProgramChunks, "ProgramChunks"},
                {effFlagsIsSynth, "IsSynth"},         {effFlagsNoSoundInStop, "NoSoundInStop"},
                {effFlagsExtIsAsync, "ExtIsAsync"},   {effFlagsExtHasBuffer, "ExtHasBuffer"},
                {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
  std::string text;
  VstInt32 rest = flags;
  for (const auto& n : kNames) {
    if (flags & n.bit) {
      if (!text.empty()) text += ' ';
      text += n.name;
      rest &= ~n.bit;
    }
  }
  if (rest) {
    char other[32];
    std::snprintf(other, sizeof other, "%s0x%X", text.empty() ? "" : " ", static_cast<unsigned>(rest));
    text += other;
  }
  return text;
}

double HostClockMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_ProgramStart).count();
}

const char* HostThreadName(HostThread thread) {
  switch (thread) {
    case HostThread::UserInterface:
      return "ui";
    case HostThread::Audio:
      return "audio";
    default:
      return "other";
  }
}

std::string DescribeHostCall(const HostCall& call) {
  char text[160];
  switch (call.opcode) {
    case audioMasterAutomate:
      std::snprintf(text, sizeof text, "automate index=%d value=%g", call.index, static_cast<double>(call.opt));
      break;
    case audioMasterBeginEdit:
      std::snprintf(text, sizeof text, "beginEdit index=%d", call.index);
      break;
    case audioMasterEndEdit:
      std::snprintf(text, sizeof text, "endEdit index=%d", call.index);
      break;
    case audioMasterIOChanged:
      std::snprintf(text, sizeof text, "ioChanged latency %d -> %d", call.latencyBefore, call.latencyAfter);
      break;
    case audioMasterUpdateDisplay:
      std::snprintf(text, sizeof text, "updateDisplay");
      break;
    case audioMasterSizeWindow:
      // The width travels in index and the height in value.
      std::snprintf(text, sizeof text, "sizeWindow %dx%lld", call.index, static_cast<long long>(call.value));
      break;
    default:
      std::snprintf(text, sizeof text, "opcode %d index=%d value=%lld", call.opcode, call.index,
                    static_cast<long long>(call.value));
      break;
  }
  return text;
}

PluginHost::PluginHost(HostConfig config) : m_Config(std::move(config)), m_Transport(m_Config.transport) {}

PluginHost::~PluginHost() { Close(); }

// Close runs first, so any earlier effect gets effClose and its module is unloaded; every failure
// sets m_Error and returns false.
bool PluginHost::Load(const std::string& path) {
  Close();
  m_Error.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    m_Error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    m_Error = path + " is not a file";
    return false;
  }
  // A path without a slash would make dlopen search the library path.
  const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves every symbol at open, so an unresolved one fails here rather than on first
  // use.
  m_pModule = ::dlopen(openPath.c_str(), RTLD_NOW | (m_Config.loadGlobal ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!m_pModule) {
    const char* why = ::dlerror();
    m_Error = path + " is not a loadable library: " + (why ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<EntryProc>(::dlsym(m_pModule, "VSTPluginMain"));
  if (!entry) {
    m_Error = path + " is not a VST 2.4 plug-in: it has no VSTPluginMain";
    Close();
    return false;
  }
  // The loading thread becomes the user-interface thread for logging, sizeWindow and the
  // per-thread process level.
  m_UiThread = std::this_thread::get_id();
  // Lets HostCallback find this host while resvd1 is still empty; it is cleared after the entry
  // returns or throws, since exceptions are caught.
  t_pLoading = this;
  AEffect* effect = nullptr;
  try {
    effect = entry(&PluginHost::HostCallback);
  } catch (...) {
    effect = nullptr;
  }
  t_pLoading = nullptr;
  if (!effect) {
    m_Error = path + ": the plug-in returned no effect record";
    if (m_Config.versionAnswer == 0) m_Error += " (the host answered version 0)";
    Close();
    return false;
  }
  if (effect->magic != kEffectMagic || !effect->dispatcher) {
    m_Error = path + ": the record has no VST magic";
    Close();  // the record is not usable: the module is unloaded without effClose
    return false;
  }
  // Set only after the magic check; from here HostCallback takes the host from the record.
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  m_pEffect = effect;
  // Baseline for the before and after latencies that IOChanged logs.
  m_nLatency = effect->initialDelay;
  return true;
}

void PluginHost::Close() {
  // m_pEffect is cleared before effClose, so Dispatch and Process called during the close return
  // at once; a second Close does nothing.
  if (m_pEffect) {
    AEffect* effect = m_pEffect;
    m_pEffect = nullptr;
    const TeardownCallScope teardown(true);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  if (m_pModule) {
    ::dlclose(m_pModule);
    m_pModule = nullptr;
  }
}

// Resume (effMainsChanged 1) comes last, after rate and block size; latency is read again
// afterwards because the effect may change initialDelay while starting.
void PluginHost::Start(double sampleRate, int maxBlockSize) {
  m_fSampleRate = sampleRate;
  m_nMaxBlock = maxBlockSize;
  Dispatch(effOpen);
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  Dispatch(effSetBlockSize, 0, maxBlockSize);
  Dispatch(effMainsChanged, 0, 1);
  if (m_pEffect) m_nLatency = m_pEffect->initialDelay;
}

VstIntPtr PluginHost::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Without an effect nothing is counted or sent; effIdle is counted before any lock.
  if (!m_pEffect) return 0;
  if (opcode == effIdle) ++m_nIdleCalls;
  std::unique_lock<std::recursive_mutex> serialised(m_OneLock, std::defer_lock);
  // The mutex is recursive, so the same thread may take it again in a nested call.
  if (m_Config.oneLock) serialised.lock();
  const double start = HostClockMs();
  const DispatchUnderWay outer = t_Dispatch;
  {
    std::lock_guard<std::mutex> guard(m_FiguresMutex);
    // Recording the start lets TakeCallFigures count a call still running; the serial starts
    // counting at 1, so 0 means no call.
    m_CallsUnderWay.push_back({opcode, start});
    t_Dispatch = {this, ++m_nCallSerial};
  }
  VstIntPtr answer = 0;
  {
    // Close, stop-process and mainsChanged with value 0 (suspend) are the teardown calls.
    const TeardownCallScope teardown(opcode == effClose || opcode == effStopProcess ||
                                     (opcode == effMainsChanged && value == 0));
    answer = m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, opt);
  }
  const double ms = HostClockMs() - start;
  // Restored before the figures lock so the outer call is current again for later automations.
  t_Dispatch = outer;
  std::lock_guard<std::mutex> guard(m_FiguresMutex);
  m_CallsUnderWay.pop_back();
  NoteCallLocked(opcode, ms);
  return answer;
}

void PluginHost::NoteCallLocked(VstInt32 opcode, double ms) {
  // Only the longest call is kept; an equal duration keeps the earlier opcode.
  if (ms <= m_Figures.longestCallMs) return;
  m_Figures.longestCallMs = ms;
  m_Figures.longestOpcode = opcode;
}

CallFigures PluginHost::TakeCallFigures() {
  std::lock_guard<std::mutex> guard(m_FiguresMutex);
  // A call or a wait under way counts for as long as it has lasted so far.
  const double now = HostClockMs();
  for (const CallUnderWay& call : m_CallsUnderWay) NoteCallLocked(call.opcode, now - call.startMs);
  CallFigures figures = m_Figures;
  const double waitStart = m_fWaitStartMs.load();
  // The stored longest wait is swapped for 0 so the next take starts fresh; a wait still in
  // progress (start not -1) counts for its length so far.
  figures.longestWaitMs = std::max(m_fLongestWaitMs.exchange(0.0), waitStart >= 0.0 ? now - waitStart : 0.0);
  const int idles = m_nMasterIdleCalls.load();
  // Counts since the last take: 120 blocks now and 100 then report 20.
  figures.masterIdles = idles - m_nMasterIdlesTaken;
  m_nMasterIdlesTaken = idles;
  const int blocks = m_nBlocks.load();
  figures.blocks = blocks - m_nBlocksTaken;
  m_nBlocksTaken = blocks;
  // Reset after copying; calls still under way are measured again from their start on the next
  // take.
  m_Figures = CallFigures();
  return figures;
}

std::string PluginHost::DispatchText(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  // Far larger than any published length: effects often write more.
  char text[1024];
  // Zeroing means an effect that writes nothing yields an empty string; the last byte is forced to
  // 0 whatever was written.
  std::memset(text, 0, sizeof text);
  Dispatch(opcode, index, value, text);
  text[sizeof text - 1] = 0;
  return text;
}

EffectInfo PluginHost::QueryInfo() {
  EffectInfo info;
  // Without an effect a default-built record is returned.
  if (!m_pEffect) return info;
  const AEffect& e = *m_pEffect;
  info.magic = e.magic;
  info.effectName = DispatchText(effGetEffectName);
  info.vendor = DispatchText(effGetVendorString);
  info.product = DispatchText(effGetProductString);
  info.vendorVersion = static_cast<VstInt32>(Dispatch(effGetVendorVersion));
  info.vstVersion = static_cast<VstInt32>(Dispatch(effGetVstVersion));
  info.category = static_cast<VstInt32>(Dispatch(effGetPlugCategory));
  info.uniqueID = e.uniqueID;
  info.version = e.version;
  info.flags = e.flags;
  info.numPrograms = e.numPrograms;
  info.numParams = e.numParams;
  info.numInputs = e.numInputs;
  info.numOutputs = e.numOutputs;
  info.initialDelay = e.initialDelay;
  return info;
}

ParameterInfo PluginHost::QueryParameter(int index) {
  ParameterInfo p;
  p.index = index;
  p.name = DispatchText(effGetParamName, index);
  p.label = DispatchText(effGetParamLabel, index);
  p.display = DispatchText(effGetParamDisplay, index);
  p.value = GetParameter(index);
  return p;
}

std::vector<ParameterInfo> PluginHost::QueryParameters() {
  std::vector<ParameterInfo> params;
  if (!m_pEffect) return params;
  for (int i = 0; i < m_pEffect->numParams; ++i) params.push_back(QueryParameter(i));
  return params;
}

std::vector<std::string> PluginHost::QueryProgramNames() {
  std::vector<std::string> names;
  if (!m_pEffect) return names;
  for (int i = 0; i < m_pEffect->numPrograms; ++i) {
    std::string name = DispatchText(effGetProgramNameIndexed, i, 0);
    if (name.empty()) {
      // Effects without indexed names: select each program and ask.
      const VstIntPtr current = Dispatch(effGetProgram);
      Dispatch(effSetProgram, 0, i);
      name = DispatchText(effGetProgramName);
      Dispatch(effSetProgram, 0, current);
    }
    names.push_back(name);
  }
  return names;
}

bool PluginHost::SetParameter(int index, float value) {
  // Index outside the parameter count or value outside [0, 1] is refused; the negated form also
  // refuses NaN.
  if (!m_pEffect || index < 0 || index >= m_pEffect->numParams || !(value >= 0.0f && value <= 1.0f)) return false;
  m_pEffect->setParameter(m_pEffect, index, value);
  return true;
}

float PluginHost::GetParameter(int index) {
  // An effect without getParameter reads as 0.
  if (!m_pEffect || !m_pEffect->getParameter) return 0.0f;
  return m_pEffect->getParameter(m_pEffect, index);
}

bool PluginHost::SetProgram(int program) {
  if (!m_pEffect || program < 0 || program >= m_pEffect->numPrograms) return false;
  Dispatch(effSetProgram, 0, program);
  return true;
}

void PluginHost::Process(float** inputs, float** outputs, int frames) {
  if (!m_pEffect) return;
  std::unique_lock<std::recursive_mutex> serialised(m_OneLock, std::defer_lock);
  if (m_Config.oneLock) {
    const double asked = HostClockMs();
    // Set while waiting so TakeCallFigures can report a wait still blocked; -1 marks no wait.
    m_fWaitStartMs = asked;
    serialised.lock();
    m_fWaitStartMs = -1.0;
    const double waited = HostClockMs() - asked;
    double longest = m_fLongestWaitMs.load();
    // On failure compare_exchange_weak reloads longest; the loop ends once the stored value is at
    // least waited or the store succeeds.
    while (waited > longest && !m_fLongestWaitMs.compare_exchange_weak(longest, waited)) {
    }
  }
  // Replacing is used when both flag and pointer are present; otherwise outputs are zeroed and
  // process accumulates into them. With neither, outputs are left as they were.
  if ((m_pEffect->flags & effFlagsCanReplacing) && m_pEffect->processReplacing) {
    m_pEffect->processReplacing(m_pEffect, inputs, outputs, frames);
  } else if (m_pEffect->process) {
    // The accumulating call adds to what the outputs hold.
    for (int c = 0; c < m_pEffect->numOutputs; ++c) std::memset(outputs[c], 0, sizeof(float) * frames);
    m_pEffect->process(m_pEffect, inputs, outputs, frames);
  }
  // Position and block count advance for every block, playing or not; FillTimeInfo reports the
  // position only while playing.
  m_nSamplePos += frames;
  ++m_nBlocks;
}

void PluginHost::Idle() {
  Dispatch(effIdle);
  Dispatch(effEditIdle);
}

// do-while gives at least one round even for ms of 0 or less; with the 10 ms sleep, 100 ms gives
// about ten rounds.
void PluginHost::IdleFor(double ms) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double, std::milli>(ms));
  do {
    Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
}

std::vector<HostCall> PluginHost::Log() const {
  // Returns a copy, so callers read it without holding the lock.
  std::lock_guard<std::mutex> guard(m_LogMutex);
  return m_Log;
}

void PluginHost::SetSizeWindowHandler(std::function<bool(int, int)> handler) {
  // The atomic flag lets canDo answer from any thread without touching the function object.
  m_bSizeWindow = static_cast<bool>(handler);
  m_SizeWindow = std::move(handler);
}

void PluginHost::MarkAudioThread() { t_bAudioThread = true; }

void PluginHost::Record(const HostCall& call) {
  HostCall stamped = call;
  stamped.ms = HostClockMs();
  stamped.thread = t_bAudioThread                               ? HostThread::Audio
                   : std::this_thread::get_id() == m_UiThread ? HostThread::UserInterface
                                                                : HostThread::Other;
  std::lock_guard<std::mutex> guard(m_LogMutex);
  m_Log.push_back(stamped);
}

void PluginHost::NoteAutomation() {
  std::lock_guard<std::mutex> guard(m_FiguresMutex);
  // Every automation counts, but automatingCalls rises once per dispatch of this host: one
  // effSetProgram that automates ten parameters adds 10 and 1. Automations outside this host's
  // Dispatch add none.
  ++m_Figures.automations;
  if (t_Dispatch.host != this || t_Dispatch.serial == m_nLastAutomatingCall) return;
  m_nLastAutomatingCall = t_Dispatch.serial;
  ++m_Figures.automatingCalls;
}

VstTimeInfo* PluginHost::FillTimeInfo() {
  // One per thread: the audio and the user-interface thread may both ask.
  thread_local VstTimeInfo info;
  // Cleared each time so nothing from an earlier answer on this thread remains.
  std::memset(&info, 0, sizeof info);
  const double rate = m_fSampleRate.load();
  const bool playing = m_Transport.load() == HostTransport::Playing;
  info.samplePos = playing ? static_cast<double>(m_nSamplePos.load()) : 0.0;
  info.sampleRate = rate;
  info.nanoSeconds = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  info.tempo = m_Config.tempo;
  // 48000 samples at 48 kHz and 120 bpm give 2 quarters; the bar start is floor(2 / 4) * 4 = 0 in
  // the fixed 4/4.
  info.ppqPos = info.samplePos / rate * m_Config.tempo / 60.0;
  info.barStartPos = std::floor(info.ppqPos / 4.0) * 4.0;
  info.timeSigNumerator = 4;
  info.timeSigDenominator = 4;
  info.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
  if (playing) info.flags |= kVstTransportPlaying;
  return &info;
}

VstIntPtr PluginHost::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  // The record's resvd1 wins over the loading host; with neither, only the version is answered
  // (2400) and everything else gets 0.
  PluginHost* host = (effect && effect->resvd1) ? reinterpret_cast<PluginHost*>(effect->resvd1) : t_pLoading;
  if (!host) return opcode == audioMasterVersion ? 2400 : 0;
  return host->Answer(effect, opcode, index, value, ptr, opt);
}

VstIntPtr PluginHost::Answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) {
  // Counts calls from threads neither marked as audio nor the loading thread.
  if (!t_bAudioThread && std::this_thread::get_id() != m_UiThread) ++m_nOtherThreadCalls;
  if (t_bInTeardownCall) ++m_nTeardownCalls;
  HostCall call;
  call.opcode = opcode;
  call.index = index;
  call.value = value;
  call.opt = opt;
  switch (opcode) {
    case audioMasterAutomate:
      NoteAutomation();
      Record(call);
      return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
      Record(call);
      return 1;
    case audioMasterIOChanged: {
      // Refused unless the configured answer is exactly 1; when accepted, latency is read again
      // from the record and both values are logged.
      if (m_Config.acceptIOChanges != 1) return 0;
      call.latencyBefore = m_nLatency.load();
      if (effect) m_nLatency = effect->initialDelay;
      call.latencyAfter = m_nLatency.load();
      Record(call);
      return 1;
    }
    case audioMasterSizeWindow: {
      Record(call);
      const bool onUi = std::this_thread::get_id() == m_UiThread;
      // Honoured only on the user-interface thread with a handler and both sizes in 1..65535; the
      // handler's answer decides.
      return (onUi && m_SizeWindow && index > 0 && value > 0 && value < 65536 && index < 65536 &&
              m_SizeWindow(index, static_cast<int>(value)))
                 ? 1
                 : 0;
    }
    case audioMasterVersion:
      return m_Config.versionAnswer;
    case audioMasterCurrentId:
      return effect ? effect->uniqueID : 0;
    case audioMasterPinConnected: {
      // A nonzero value asks about outputs; 0 means connected and 1 not; without a record two pins
      // are assumed.
      const VstInt32 pins = effect ? (value ? effect->numOutputs : effect->numInputs) : 2;
      return (index >= 0 && index < pins) ? 0 : 1;
    }
    case audioMasterGetTime:
      // With no transport configured the effect gets no time record.
      if (m_Transport.load() == HostTransport::None) return 0;
      return reinterpret_cast<VstIntPtr>(FillTimeInfo());
    case audioMasterTempoAt:
      // Tempo is reported times 10000 as an integer, so 120 bpm answers 1200000.
      return static_cast<VstIntPtr>(m_Config.tempo * 10000.0);
    case audioMasterNeedIdle:
      return 1;
    case audioMasterIdle:
      ++m_nMasterIdleCalls;
      return 1;
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(m_fSampleRate.load());
    case audioMasterGetBlockSize:
      return m_nMaxBlock.load();
    case audioMasterWillReplaceOrAccumulate:
      return 1;
    case audioMasterGetCurrentProcessLevel: {
      const VstInt32 level = m_nProcessLevel.load();
      // Any fixed level is answered as is; only the by-thread setting depends on the caller.
      if (level != kProcessLevelByThread) return level;
      // As hosts answer: their user-interface thread, or a process thread.
      return std::this_thread::get_id() == m_UiThread ? kVstProcessLevelUser : kVstProcessLevelRealtime;
    }
    case audioMasterGetAutomationState:
      return kVstAutomationOff;
    case audioMasterGetVendorString:
      CopyHostText(ptr, m_Config.vendor);
      return ptr ? 1 : 0;
    case audioMasterGetProductString:
      CopyHostText(ptr, m_Config.product);
      return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
      return m_Config.vendorVersion;
    case audioMasterCanDo: {
      if (!ptr) return 0;
      char text[65];
      // The request is compared within 64 characters copied into a terminated buffer.
      std::strncpy(text, static_cast<const char*>(ptr), 64);
      text[64] = 0;
      if (std::strcmp(text, "acceptIOChanges") == 0) return m_Config.acceptIOChanges;
      // Without a transport the host says it does not send time info (-1).
      if (std::strcmp(text, "sendVstTimeInfo") == 0) return m_Transport.load() == HostTransport::None ? -1 : 1;
      if (std::strcmp(text, "supplyIdle") == 0) return 1;
      if (std::strcmp(text, "sizeWindow") == 0) return m_bSizeWindow.load() ? 1 : 0;
      return 0;
    }
    case audioMasterGetLanguage:
      return 1;  // English
    default:
      return 0;
  }
}
