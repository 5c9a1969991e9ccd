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

int platform_processor_count() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask) {
    int n = 0;
    for (; process_mask; process_mask &= process_mask - 1) n++;
    return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? (int)info.dwNumberOfProcessors : 1;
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

// --- Large tables.

// Committed pages come zero-filled. Large pages would need a privilege that
// an engine started by a chess interface does not hold: ordinary pages.
void* platform_table_alloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void platform_table_free(void* p, size_t) {
  if (p) VirtualFree(p, 0, MEM_RELEASE);
}

// Committed pages are still mapped in at their first touch: one write per
// page, which nothing else may be writing yet.
void platform_table_populate(void* p, size_t bytes) {
  if (!p) return;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  volatile unsigned char* c = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < bytes; i += info.dwPageSize) c[i] = c[i];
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

#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Standard output is unbuffered, and the runtime passes an unbuffered stream
// on one character per system call. The linker routes the engine's writes
// (--wrap, see CMakeLists.txt) through these, which hand each text to the
// descriptor whole: still written at once, but in one call. The descriptor
// keeps the stream's text mode, so line ends come out as before. Other
// streams go straight to the runtime.
extern "C" {
int __real___mingw_vfprintf(FILE* stream, const char* format, va_list args);
int __real_fputs(const char* text, FILE* stream);
int __real_puts(const char* text);
size_t __real_fwrite(const void* data, size_t size, size_t count, FILE* stream);
}

namespace {
bool write_stdout(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  const int fd = _fileno(stdout);
  while (size > 0) {
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : (unsigned)size;
    const int n = _write(fd, p, chunk);
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}
}  // namespace

extern "C" int __wrap___mingw_vfprintf(FILE* stream, const char* format, va_list args) {
  if (stream != stdout) return __real___mingw_vfprintf(stream, format, args);
  char local[1024];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(local, sizeof local, format, args);
  int result = n;
  if (n < 0) {
    result = __real___mingw_vfprintf(stream, format, again);
  } else if ((size_t)n < sizeof local) {
    if (!write_stdout(local, (size_t)n)) result = -1;
  } else if (char* big = static_cast<char*>(std::malloc((size_t)n + 1))) {
    std::vsnprintf(big, (size_t)n + 1, format, again);
    if (!write_stdout(big, (size_t)n)) result = -1;
    std::free(big);
  } else {
    result = __real___mingw_vfprintf(stream, format, again);
  }
  va_end(again);
  return result;
}

extern "C" int __wrap_fputs(const char* text, FILE* stream) {
  if (stream != stdout) return __real_fputs(text, stream);
  return write_stdout(text, std::strlen(text)) ? 0 : EOF;
}

extern "C" int __wrap_puts(const char* text) {
  const size_t n = std::strlen(text);
  char local[1024];
  if (n >= sizeof local) return __real_puts(text);
  std::memcpy(local, text, n);
  local[n] = '\n';
  return write_stdout(local, n + 1) ? 0 : EOF;
}

extern "C" size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  if (stream != stdout || size == 0) return __real_fwrite(data, size, count, stream);
  return write_stdout(data, size * count) ? count : 0;
}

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

bool directory_missing(const char* directory) {
  const DWORD attributes = GetFileAttributesA(*directory ? directory : ".");
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool directory_names(const char* directory, std::vector<std::string>* names) {
  names->clear();
  std::string pattern(directory);
  if (!pattern.empty() && pattern.back() != PATH_SEPARATOR) pattern += PATH_SEPARATOR;
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    names->emplace_back(found.cFileName);
    if (found.cAlternateFileName[0]) names->emplace_back(found.cAlternateFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return true;
}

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
