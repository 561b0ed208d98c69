#include "runtime/Execution.h"

#include <windows.h>

#include "devices/CdPlayer.h"
#include "devices/ConsoleIo.h"
#include "devices/DdeClient.h"
#include "devices/Joystick.h"
#include "devices/MidiPlayer.h"
#include "devices/Mixer.h"
#include "devices/NetSession.h"
#include "devices/SerialPorts.h"
#include "devices/SoundPlayer.h"
#include "devices/UdpSocket.h"
#include "instructions/ProfileDefaults.h"
#include "runtime/Code.h"
#include "runtime/Fpu.h"
#include "runtime/Startup.h"
#include "scene3d/DisplayModes.h"
#include "scene3d/FrameRenderer.h"
#include "scene3d/View3D.h"
#include "screen/Compositor.h"
#include "screen/FontCache.h"
#include "screen/InputState.h"
#include "screen/MainWindow.h"
#include "screen/SpriteMotion.h"
#include "values/BinaryFile.h"

int32_t StopFlags = 0;
int32_t LoopPumpCountdown = LoopPumpPasses;
int32_t RedrawCountdown = RedrawTicks;

namespace {

UINT_PTR TickTimer = 0;

// A timer message cannot be queued before the interval has passed since the last check that
// found none ahead of the one that was found. Within that time the queue is not asked (a queue
// query costs far more than a loop pass); after it, at most once per clock millisecond. The
// margin covers the coarse tick clock of some systems.
constexpr DWORD TickClockMargin = 16;
DWORD LastQuietCheck = 0;     // clock of the latest check that found no timer message
DWORD LastQueueCheck = 0;     // clock of the latest queue query
DWORD NoTickBefore = 0;       // no timer message can be queued before this clock
bool QueueChecked = false;
bool QuietSeen = false;

bool ClockBefore(DWORD now, DWORD mark) { return static_cast<int32_t>(now - mark) < 0; }

void ShutDownServices() {
  BinaryFile::CloseAll();
  SoundPlayer::StopAll();
  MidiPlayer::Stop();
  SoundPlayer::ReleaseDirectSound();
  NetSession::Shutdown();
  UdpSocket::Shutdown();
  ShutDownDriver();
  DdeClient::ClearTables();
  SetFullScreen(false);
  UnloadRenderDrivers();
  ConsoleIo::FreeOwnConsole();
  if (MainWindowHandle && IsWindow(MainWindowHandle)) SendMessageA(MainWindowHandle, WM_CLOSE, 0, 0);
  Mixer::Close();
  if (TickTimer) KillTimer(MainWindowHandle, TickTimerId);
  TickTimer = 0;
  DeleteMainWindowBrushes();
  SerialPorts::CloseAll();
  SoundPlayer::FreeChannels();
  FontCache::Free();
}

}  // namespace

void RunProgram() {
  SetProfileDefaults(ExePathText);
  FontCache::Create();
  NetSession::Setup();
  SerialPorts::CreateTable();
  SizeScreenToMap();
  SoundPlayer::CreateChannels();
  Joystick::SetDefaults();
  InitScene3D();
  SetSpriteVisible(0, true);
  MarkAllDirty();

  TickTimer = SetTimer(MainWindowHandle, TickTimerId, static_cast<UINT>(TimerInterval), nullptr);

  ExecPointer = CodeArray.items + MainEntryIndex;
  if (CodeArray.count > 0) RunCommand();

  ShutDownServices();
}

void TimerTick() {
  ClearMouseMoved();
  Joystick::Tick();
  SoundPlayer::PumpOutput();
  MidiPlayer::Tick();
  CdPlayer::Tick();
  BinaryFile::TickIdle();
  NetSession::Tick();
  UdpSocket::Tick();
  if (PauseFlag) return;
  MoveSprites();
  AnimateSprites();
  if (RedrawCountdown-- <= 1) RefreshScreen();
}

void PumpMessages(bool wait) {
  ApplyLockKeyRequests();
  if (wait) {
    TimerTick();
    RefreshScreen();
  }
  MSG message;
  for (;;) {
    if (wait) {
      // 0 is WM_QUIT; -1 (a broken queue) ends the wait the same way instead of failing forever.
      if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
        StopFlags |= StopQuit;
        return;
      }
    } else if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      UpdateMousePosition();
      SetFpuExtendedPrecision();
      return;
    }
    if (message.message == WM_TIMER) {
      if (!wait) TimerTick();
      LoopPumpCountdown = LoopPumpPasses;
      wait = false;
    } else if (message.message == WM_QUIT) {
      StopFlags |= StopQuit;
      return;
    }
    if (!PreTranslateMessage(message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void WaitTicks(int32_t count) {
  for (int64_t left = count; left > 0 || PauseFlag; --left) {
    if (StopFlags != 0) return;
    PumpMessages(true);
  }
}

bool IsTimerMessagePending() {
  DWORD now = GetTickCount();
  if (QueueChecked && (ClockBefore(now, NoTickBefore) || now == LastQueueCheck)) return false;
  QueueChecked = true;
  LastQueueCheck = now;
  MSG message;
  if (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
    DWORD interval = static_cast<DWORD>(TimerInterval);
    NoTickBefore = QuietSeen ? LastQuietCheck + (interval > TickClockMargin ? interval - TickClockMargin : 0) : now;
    return true;
  }
  QuietSeen = true;
  LastQuietCheck = now;
  return false;
}

void LoopPassDone(int32_t& redrawSeen, bool& tickSeen) {
  if (LoopPumpCountdown-- <= 1) {
    LoopPumpCountdown = LoopPumpPasses;
    if (IsTimerMessagePending()) {
      PumpMessages(false);
      while (PauseFlag && StopFlags == 0) {
        RenderFrame();
        WaitTicks(1);
      }
    }
  }
  if (RedrawCountdown != redrawSeen) {
    if (tickSeen) {
      RedrawCountdown = 0;
      RefreshScreen();
    }
    tickSeen = true;
    redrawSeen = RedrawCountdown;
  }
}
