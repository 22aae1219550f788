/*
 * Implements the test doubles: a process-wide host log that RecordingHostCallback fills with the
 * effect's calls to the host and reads its settable answers from, TestEffect's start-up sequence
 * and change log, and helpers for waiting, forking and a fake clock start. The call list sits
 * behind a mutex, while the host's answers are atomics that any thread may read. Reset returns the
 * answers to the header's initial values and empties the log.
 */
#include "framework/FrameworkTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Helpers/Assert.h"

namespace fxtest {

// A function-local static gives one log per process, built on first use; C++11 makes that first
// construction thread-safe.
HostLog& HostLog::Get() {
  static HostLog log;
  return log;
}

// Reset also drops the idle hook, so one test's hook never runs in the next.
void HostLog::Reset() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.clear();
  m_bAcceptIOChanges.store(true);
  m_eTransport.store(Transport::kStopped);
  m_nProcessLevel.store(kVstProcessLevelUnknown);
  m_OnIdle = nullptr;
}

// Hands back a copy taken under the lock, so a test can walk it while effect threads keep
// recording.
std::vector<HostCall> HostLog::Calls() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Calls;
}

std::vector<HostCall> HostLog::CallsOf(VstInt32 opcode) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<HostCall> out;
  for (const HostCall& c : m_Calls)
    if (c.nOpcode == opcode) out.push_back(c);
  return out;
}

void HostLog::Record(const HostCall& call) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.push_back(call);
}

// Every call except audioMasterGetTime is logged before it is answered, together with the effect's
// initialDelay read at that moment. A test can therefore see which delay the record held when a
// given request, such as an IO change, arrived. Time requests are answered without being logged,
// so polling them leaves the log unchanged.
VstIntPtr RecordingHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
  // The effect may set its delay on another thread meanwhile.
  HostCall call{opcode, index, value, opt, std::string(),
                effect ? __atomic_load_n(&effect->initialDelay, __ATOMIC_RELAXED) : 0};
  // The canDo text is copied into the record, so the record stays valid after the caller's buffer
  // is gone.
  if (opcode == audioMasterCanDo && ptr) call.szText = static_cast<const char*>(ptr);
  if (opcode != audioMasterGetTime) HostLog::Get().Record(call);
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterIdle: {
      // This guard is per thread: if the hook makes the effect call audioMasterIdle again on the
      // same thread, the nested call returns 0 without re-entering the hook. Calls from other
      // threads are not held back.
      thread_local bool t_bInHook = false;
      if (HostLog::Get().m_OnIdle && !t_bInHook) {
        t_bInHook = true;
        HostLog::Get().m_OnIdle();
        t_bInHook = false;
      }
      return 0;
    }
    case audioMasterGetCurrentProcessLevel:
      return HostLog::Get().m_nProcessLevel.load();
    case audioMasterCanDo:
      return call.szText == "acceptIOChanges" && HostLog::Get().m_bAcceptIOChanges.load() ? 1 : 0;
    case audioMasterGetTime: {
      // The storage is thread_local so the returned pointer stays valid after return and each
      // thread gets its own copy. It is cleared on every call so no field from an earlier answer
      // survives. With kNone the answer is 0, meaning no time info.
      thread_local VstTimeInfo info;
      const Transport transport = HostLog::Get().m_eTransport.load();
      if (transport == Transport::kNone) return 0;
      info = VstTimeInfo{};
      info.sampleRate = 44100.0;
      info.flags = transport == Transport::kPlaying ? kVstTransportPlaying : 0;
      return reinterpret_cast<VstIntPtr>(&info);
    }
    default:
      return 0;
  }
}

const char* TestEffect::PersistantKey(int k) {
  static const char* const kKeys[kPersistant] = {"TestP0", "TestP1", "TestP2", "TestP3", "TestP4", "TestP5",
                                                 "TestP6", "TestP7", "TestP8", "TestP9", "TestP10"};
  // Any k outside 0..kPersistant-1 gives nullptr.
  return k >= 0 && k < kPersistant ? kKeys[k] : nullptr;
}

// Derived test effects use the deferring constructor instead, so that RunProductStartup's call to
// FillDefaults reaches their override rather than this class's.
TestEffect::TestEffect(audioMasterCallback host, bool withEditor) : TestEffect(host, withEditor, DeferStartup{}) {
  RunProductStartup();
}

TestEffect::TestEffect(audioMasterCallback host, bool withEditor, DeferStartup) : XREffect(host, kParams, kABParams) {
  setNumInputs(2);
  setNumOutputs(2);
  if (withEditor) setEditor(new FakeEditor(this));
}

// Order matters here. Defaults, including FillDefaults, are set before the programs copy them.
// Every host and persistent parameter is then pushed through setParameter. Finally the change log
// and the editor's calls are cleared, so a test begins with both empty.
void TestEffect::RunProductStartup() {
  m_nNumPersistantParams = kPersistant;
  for (int i = 0; i < kHostParams; ++i) m_DefaultProgram.values[i].store(DefaultValue(i));
  FillDefaults();
  for (int k = 0; k < kPersistant; ++k) {
    m_pszPersistantParamName[k] = PersistantKey(k);
    m_fPersistantParamDefault[k] = PersistantDefault(k);
    InitPersistantParam(kXrFirstPersistantParam + k, PersistantDefault(k));
  }
  Init();
  for (int p = 0; p < kXrNumPrograms; ++p) {
    m_Programs[p].CopyFrom(m_DefaultProgram);
    // snprintf truncates to the name buffer, giving "Program 1" onwards.
    std::snprintf(m_Programs[p].name, sizeof m_Programs[p].name, "Program %d", p + 1);
  }
  m_PreviousValues.CopyFrom(m_DefaultProgram);
  InitAfterProgramsSet();
  for (int i = 0; i < kHostParams; ++i) setParameter(i, Param(i)->load());
  for (int k = 0; k < kPersistant; ++k)
    setParameter(kXrFirstPersistantParam + k, GetPersistantParam(kXrFirstPersistantParam + k));
  InitAfterParametersSet();
  ClearChanges();
  if (FakeEditor* editor = Editor()) editor->ClearCalls();
}

void TestEffect::ParameterChanged(int index) {
  // Computed before the lock is taken, so the check does not run while m_ChangesMutex is held.
  const bool changed = DidParameterActuallyChange(index);
  std::lock_guard<std::mutex> lock(m_ChangesMutex);
  m_Changes.push_back(Change{index, changed});
}

std::vector<TestEffect::Change> TestEffect::Changes() {
  std::lock_guard<std::mutex> lock(m_ChangesMutex);
  return m_Changes;
}

void TestEffect::ClearChanges() {
  std::lock_guard<std::mutex> lock(m_ChangesMutex);
  m_Changes.clear();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  // done is checked before the clock, so a condition that already holds returns true even with a
  // zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A fork failure gives -2. In the child, the alarm's SIGALRM ends a hang, which waitpid reports as
// a signal death and so -1. An exception leaves the code at 99. Only the low 8 bits of the child's
// code survive WEXITSTATUS.
int InForkedChild(const std::function<int()>& body, unsigned limitSeconds) {
  const pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    ::alarm(limitSeconds);
    int code = 99;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = -1;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

unsigned int FakeClockStart() {
  constexpr unsigned int kBehindMachineMs = 60000;
  const unsigned int machine = GetTickCount();
  // For example, a machine clock of 100000 ms gives 40000, while a clock of 30000 ms gives 1.
  return machine > kBehindMachineMs ? machine - kBehindMachineMs : 1;
}

}  // namespace fxtest
