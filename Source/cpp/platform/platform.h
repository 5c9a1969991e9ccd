// What the engine needs of the operating system. Everything outside the
// platform_*.cpp files is free of OS calls.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

// Standard streams: both unbuffered; SIGPIPE ignored where it exists.
void platform_init_streams();

// Reads one line of at most size - 1 characters into buf, keeping the line
// end (a CR LF line end is read as LF). Returns false at the end of input or
// on a read error.
bool platform_read_line(char* buf, size_t size);

// ASCII case-insensitive compare of the first n characters (stops at a NUL).
int strnicmp_ascii(const char* a, const char* b, size_t n);

// --- Threads, locks and the helpers' sleep.

// Starts fn(arg) on a new thread in slot `slot` (0..7). Returns false when the
// thread cannot be created.
bool platform_thread_start(int slot, void (*fn)(void*), void* arg);
// Waits until the thread of `slot` has ended.
void platform_thread_join(int slot);

// A blocking lock (critical section / mutex). The storage is opaque here so
// that no OS header leaks into the engine.
struct alignas(8) ST_LOCK {
  unsigned char storage[64];
};
void lock_init(ST_LOCK* lock);
void lock_take(ST_LOCK* lock);
void lock_release(ST_LOCK* lock);
void lock_destroy(ST_LOCK* lock);

// Helper sleep: creates the wake objects of `count` threads (an event per
// thread on Windows; on POSIX one mutex and a condition per thread).
void platform_wake_init(int count);
void platform_wake_destroy();
// Sleeps thread `index` for as long as must_sleep(index) holds; the condition
// is tested again after every wake-up.
void platform_helper_sleep(int index, bool (*must_sleep)(int));
// Wakes threads first..last so that each tests its condition again. The
// caller changes the condition before it calls this.
void platform_wake(int first, int last);

// The number of processors this process may run on (at least 1).
int platform_processor_count();

// Tells the processor that the caller is spinning.
inline void cpu_pause() {
#if defined(_MSC_VER)
  _mm_pause();
#elif defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Asks for the cache line at p ahead of its use; never faults.
inline void prefetch_line(const void* p) {
#if defined(_MSC_VER)
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  __builtin_prefetch(p);
#endif
}

// A spinlock on an atomic exchange of a 32-bit word, for short critical
// sections that must not sleep.
struct ST_SPINLOCK {
  std::atomic<uint32_t> word{0};
};
inline void spin_lock(std::atomic<uint32_t>* word) {
  while (word->exchange(1, std::memory_order_acquire) != 0)
    while (word->load(std::memory_order_relaxed) != 0) cpu_pause();
}
inline void spin_unlock(std::atomic<uint32_t>* word) { word->store(0, std::memory_order_release); }
inline void spin_lock(ST_SPINLOCK* lock) { spin_lock(&lock->word); }
inline void spin_unlock(ST_SPINLOCK* lock) { spin_unlock(&lock->word); }

// --- Large tables.

// Zero-filled memory for a large table (the transposition table, the pawn
// tables, the evaluation cache), page-aligned, or null when it cannot be
// had. Where the system offers them, tables of 2 MB and more are backed by
// large pages: one page-table entry then covers many buckets, so a probe of
// a big table costs one cache miss instead of a cache miss and a page walk.
void* platform_table_alloc(size_t bytes);
// A table of count records of size bytes; null when the product overflows.
inline void* platform_table_alloc_array(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  return platform_table_alloc(count * size);
}
// Releases a table from platform_table_alloc; bytes is the size asked for.
void platform_table_free(void* p, size_t bytes);
// Maps every page of a fresh table in now, leaving its contents as they are.
// The system maps a page in only when it is first touched, and that can
// cost far more than the search's own work on it: a table made ready before
// a search starts spares the search the wait.
void platform_table_populate(void* p, size_t bytes);

// Wall-clock milliseconds modulo 2^32; only differences are meaningful.
uint32_t now_ms();

// Non-zero when a line (or the end of input) is waiting on standard input.
// Never blocks.
int32_t input_available();

// --- Read-only binary files with 64-bit offsets (tablebase files).

// Separator between a directory and a file name.
#if defined(_WIN32)
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// Opens an existing file for reading ("rb"); null when it cannot be opened.
// A directory does not open, on every platform.
std::FILE* file_open_read(const char* path);
void file_close(std::FILE* file);
// The size in bytes; false when it cannot be found (the seek to the end fails).
bool file_size(std::FILE* file, uint64_t* size);
// Reads up to n bytes from byte `offset` into buf. Returns the number of bytes
// read, or -1 when the seek fails; *read_error tells whether a short read was
// caused by an error rather than by the end of the file.
int64_t file_read_at(std::FILE* file, uint64_t offset, void* buf, size_t n, bool* read_error);

// True only when `directory` ("" is the current one) certainly holds no file:
// it does not exist or is not a directory. Any other failure to look it up
// gives false, so that its files are still tried one by one.
bool directory_missing(const char* directory);
// The names of the entries of `directory` (as a file path is built: "" is the
// current one, a separator is added unless it ends with one), as stored,
// short names included where the system has them. False when it cannot be
// listed.
bool directory_names(const char* directory, std::vector<std::string>* names);

// --- Drives of tablebase directories (Windows; elsewhere every directory is usable).

// Forgets what earlier scans learnt of the drives; called once per scan.
void drive_scan_begin();
// False when `directory` names a drive (a letter and a colon) that is missing
// or not ready; each drive is checked once per scan.
bool drive_usable(const char* directory);
