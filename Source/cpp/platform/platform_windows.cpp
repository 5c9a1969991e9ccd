// Windows variant of the platform layer.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <ctime>

#include "platform/platform.h"

// --- Threads, locks and the helpers' sleep.

namespace {
constexpr int THREAD_SLOTS = 8;
HANDLE thread_handles[THREAD_SLOTS];
// Auto-reset events, one per thread: a SetEvent before the wait is kept, so
// no wake-up is lost.
HANDLE wake_events[THREAD_SLOTS];

struct THREAD_START {
  void (*fn)(void*);
  void* arg;
};
THREAD_START thread_starts[THREAD_SLOTS];

DWORD WINAPI thread_entry(LPVOID p) {
  THREAD_START* start = static_cast<THREAD_START*>(p);
  start->fn(start->arg);
  return 0;
}

CRITICAL_SECTION* native(ST_LOCK* lock) {
  return reinterpret_cast<CRITICAL_SECTION*>(lock->storage);
}
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(ST_LOCK::storage), "ST_LOCK too small");
static_assert(alignof(CRITICAL_SECTION) <= alignof(ST_LOCK), "ST_LOCK misaligned");
}  // namespace

bool platform_thread_start(int slot, void (*fn)(void*), void* arg) {
  if (slot < 0 || slot >= THREAD_SLOTS || thread_handles[slot]) return false;
  thread_starts[slot] = {fn, arg};
  HANDLE h = CreateThread(nullptr, 0, thread_entry, &thread_starts[slot], 0, nullptr);
  if (!h) return false;
  thread_handles[slot] = h;
  return true;
}

void platform_thread_join(int slot) {
  if (slot < 0 || slot >= THREAD_SLOTS || !thread_handles[slot]) return;
  WaitForSingleObject(thread_handles[slot], INFINITE);
  CloseHandle(thread_handles[slot]);
  thread_handles[slot] = nullptr;
}

void lock_init(ST_LOCK* lock) { InitializeCriticalSection(native(lock)); }
void lock_take(ST_LOCK* lock) { EnterCriticalSection(native(lock)); }
void lock_release(ST_LOCK* lock) { LeaveCriticalSection(native(lock)); }
void lock_destroy(ST_LOCK* lock) { DeleteCriticalSection(native(lock)); }

void platform_wake_init(int count) {
  for (int i = 0; i < count && i < THREAD_SLOTS; i++)
    wake_events[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

void platform_wake_destroy() {
  for (int i = 0; i < THREAD_SLOTS; i++)
    if (wake_events[i]) {
      CloseHandle(wake_events[i]);
      wake_events[i] = nullptr;
    }
}

void platform_helper_sleep(int index, bool (*must_sleep)(int)) {
  while (must_sleep(index)) WaitForSingleObject(wake_events[index], INFINITE);
}

void platform_wake(int first, int last) {
  for (int i = first; i <= last && i < THREAD_SLOTS; i++)
    if (wake_events[i]) SetEvent(wake_events[i]);
}

// --- Clock and pending input.

// Calendar seconds through local time and back, plus the milliseconds of a
// second reading: may step back by under a second at a boundary.
uint32_t now_ms() {
  time_t now = time(nullptr);
  time_t seconds = mktime(localtime(&now));
  SYSTEMTIME st;
  GetLocalTime(&st);
  return (uint32_t)((uint64_t)seconds * 1000u + st.wMilliseconds);
}

namespace {
bool input_checked = false;
bool input_is_console = false;
HANDLE input_handle = nullptr;
}  // namespace

int32_t input_available() {
  if (!input_checked) {
    // Decided at the first poll; the console mode is left alone until then.
    input_checked = true;
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    input_is_console = GetConsoleMode(input_handle, &mode) != 0;
    if (input_is_console) {
      SetConsoleMode(input_handle, mode & ~(DWORD)(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
      FlushConsoleInputBuffer(input_handle);
    }
  }
  if (input_is_console) {
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(input_handle, &events);
    return events > 1 ? (int32_t)events : 0;
  }
  DWORD available = 0;
  if (!PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) return 1;
  return (int32_t)available;
}

// --- Standard streams, line input and command-word compares.

#include <cstdio>
#include <cstring>

void platform_init_streams() {
  std::setbuf(stdout, nullptr);
  std::setbuf(stdin, nullptr);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
}

// stdin is a text stream here, so the runtime already turns CR LF into LF.
bool platform_read_line(char* buf, size_t size) {
  return std::fgets(buf, (int)size, stdin) != nullptr;
}

int strnicmp_ascii(const char* a, const char* b, size_t n) { return _strnicmp(a, b, n); }

// --- Files. The runtime's fopen refuses a directory already.

std::FILE* file_open_read(const char* path) { return std::fopen(path, "rb"); }

void file_close(std::FILE* file) {
  if (file) std::fclose(file);
}

bool file_size(std::FILE* file, uint64_t* size) {
  if (_fseeki64(file, 0, SEEK_END) != 0) return false;
  __int64 end = _ftelli64(file);
  if (end < 0) return false;
  *size = (uint64_t)end;
  return true;
}

int64_t file_read_at(std::FILE* file, uint64_t offset, void* buf, size_t n, bool* read_error) {
  *read_error = false;
  if (offset > (uint64_t)INT64_MAX || _fseeki64(file, (__int64)offset, SEEK_SET) != 0) return -1;
  size_t got = std::fread(buf, 1, n, file);
  if (got < n && std::ferror(file)) {
    *read_error = true;
    std::clearerr(file);
  }
  return (int64_t)got;
}

// --- Drives of tablebase directories.

namespace {
DWORD drive_mask = 0;        // existing drives at the start of the scan, bit 0 = A
uint32_t drive_checked = 0;  // bit per letter: looked at in this scan
uint32_t drive_not_ready = 0;
}  // namespace

void drive_scan_begin() {
  drive_mask = GetLogicalDrives();
  drive_checked = 0;
  drive_not_ready = 0;
}

bool drive_usable(const char* directory) {
  char letter = directory[0];
  if (letter >= 'A' && letter <= 'Z') letter = (char)(letter + 32);
  if (letter < 'a' || letter > 'z' || directory[1] != ':') return true;
  uint32_t bit = 1u << (letter - 'a');
  if (drive_not_ready & bit) return false;
  if (drive_checked & bit) return true;
  if (drive_mask != 0 && !(drive_mask & bit)) return false;
  char pattern[5] = {directory[0], ':', '\\', '*', 0};
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern, &found);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
  } else if (GetLastError() == ERROR_NOT_READY) {
    drive_not_ready |= bit;
    return false;
  }
  drive_checked |= bit;
  return true;
}
