// 64-bit file offsets in the 32-bit build too.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void platform_init_streams() {
  std::setbuf(stdout, nullptr);
  std::setbuf(stdin, nullptr);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  // A closed output must end the engine through the end-of-input path, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

bool platform_read_line(char* buf, size_t size) {
  if (!std::fgets(buf, (int)size, stdin)) return false;
  size_t n = std::strlen(buf);
  if (n >= 2 && buf[n - 2] == '\r' && buf[n - 1] == '\n') {
    buf[n - 2] = '\n';
    buf[n - 1] = 0;
  }
  return true;
}

int strnicmp_ascii(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// --- Threads, locks and the helpers' sleep.

namespace {
constexpr int THREAD_SLOTS = 8;
pthread_t thread_handles[THREAD_SLOTS];
bool thread_started[THREAD_SLOTS];

struct THREAD_START {
  void (*fn)(void*);
  void* arg;
};
THREAD_START thread_starts[THREAD_SLOTS];

void* thread_entry(void* p) {
  THREAD_START* start = static_cast<THREAD_START*>(p);
  start->fn(start->arg);
  return nullptr;
}

pthread_mutex_t* native(ST_LOCK* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->storage); }
static_assert(sizeof(pthread_mutex_t) <= sizeof(ST_LOCK::storage), "ST_LOCK too small");
static_assert(alignof(pthread_mutex_t) <= alignof(ST_LOCK), "ST_LOCK misaligned");

// The helpers sleep under one mutex, each on a condition of its own, so that
// one of them can be woken alone.
pthread_mutex_t wake_mutex;
pthread_cond_t wake_cond[THREAD_SLOTS];
}  // namespace

bool platform_thread_start(int slot, void (*fn)(void*), void* arg) {
  if (slot < 0 || slot >= THREAD_SLOTS || thread_started[slot]) return false;
  thread_starts[slot] = {fn, arg};
  if (pthread_create(&thread_handles[slot], nullptr, thread_entry, &thread_starts[slot]) != 0)
    return false;
  thread_started[slot] = true;
  return true;
}

void platform_thread_join(int slot) {
  if (slot < 0 || slot >= THREAD_SLOTS || !thread_started[slot]) return;
  pthread_join(thread_handles[slot], nullptr);
  thread_started[slot] = false;
}

// The affinity mask, where the system has one: an engine pinned to fewer
// processors than the machine has must count only those.
int platform_processor_count() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? (int)n : 1;
}

void lock_init(ST_LOCK* lock) { pthread_mutex_init(native(lock), nullptr); }
void lock_take(ST_LOCK* lock) { pthread_mutex_lock(native(lock)); }
void lock_release(ST_LOCK* lock) { pthread_mutex_unlock(native(lock)); }
void lock_destroy(ST_LOCK* lock) { pthread_mutex_destroy(native(lock)); }

void platform_wake_init(int) {
  pthread_mutex_init(&wake_mutex, nullptr);
  for (pthread_cond_t& c : wake_cond) pthread_cond_init(&c, nullptr);
}

void platform_wake_destroy() {
  for (pthread_cond_t& c : wake_cond) pthread_cond_destroy(&c);
  pthread_mutex_destroy(&wake_mutex);
}

void platform_helper_sleep(int index, bool (*must_sleep)(int)) {
  pthread_mutex_lock(&wake_mutex);
  while (must_sleep(index)) pthread_cond_wait(&wake_cond[index], &wake_mutex);
  pthread_mutex_unlock(&wake_mutex);
}

void platform_wake(int first, int last) {
  pthread_mutex_lock(&wake_mutex);
  for (int i = first; i <= last && i < THREAD_SLOTS; i++)
    if (i >= 0) pthread_cond_broadcast(&wake_cond[i]);
  pthread_mutex_unlock(&wake_mutex);
}

// --- Large tables.

namespace {
constexpr size_t LARGE_PAGE = 2u << 20;

size_t table_span(size_t bytes) {
  return bytes >= LARGE_PAGE ? (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1) : bytes;
}

}  // namespace

// Anonymous mappings are zero-filled. A large table is mapped with room to
// spare, trimmed to a large-page boundary at both ends, and marked for large
// pages (a hint: the kernel may decline it).
void* platform_table_alloc(size_t bytes) {
  if (bytes == 0) return nullptr;
  const size_t span = table_span(bytes);
  const size_t extra = span >= LARGE_PAGE ? LARGE_PAGE : 0;
  if (span + extra < span) return nullptr;
  void* raw =
      mmap(nullptr, span + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  if (!extra) return raw;
  const uintptr_t start = (uintptr_t)raw;
  const uintptr_t aligned = (start + LARGE_PAGE - 1) & ~(uintptr_t)(LARGE_PAGE - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + span, end = start + span + extra;
  if (end > tail) munmap((void*)tail, end - tail);
#if defined(MADV_HUGEPAGE)
  madvise((void*)aligned, span, MADV_HUGEPAGE);
#endif
  return (void*)aligned;
}

void platform_table_free(void* p, size_t bytes) {
  if (p) munmap(p, table_span(bytes));
}

// The kernel maps the pages in with one call where it can (Linux 5.14 on);
// otherwise one write per page, which nothing else may be writing yet.
void platform_table_populate(void* p, size_t bytes) {
  if (!p) return;
#if defined(MADV_POPULATE_WRITE)
  if (madvise(p, table_span(bytes), MADV_POPULATE_WRITE) == 0) return;
#endif
  volatile unsigned char* c = static_cast<unsigned char*>(p);
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  for (size_t i = 0; i < bytes; i += page) c[i] = c[i];
}

uint32_t now_ms() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return (uint32_t)((uint64_t)tv.tv_sec * 1000u + (uint64_t)tv.tv_usec / 1000u);
}

// Standard input is unbuffered, so nothing of a pending line can hide in the
// stream: the descriptor tells the whole story.
int32_t input_available() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  timeval no_wait{0, 0};
  return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &no_wait) > 0 ? 1 : 0;
}

// --- Files.

std::FILE* file_open_read(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool directory_missing(const char* directory) {
  struct stat st;
  if (stat(*directory ? directory : ".", &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  return !S_ISDIR(st.st_mode);
}

bool directory_names(const char* directory, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(*directory ? directory : ".");
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) names->emplace_back(entry->d_name);
  closedir(dir);
  return true;
}

void file_close(std::FILE* file) {
  if (file) std::fclose(file);
}

bool file_size(std::FILE* file, uint64_t* size) {
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  off_t end = ftello(file);
  if (end < 0) return false;
  *size = (uint64_t)end;
  return true;
}

int64_t file_read_at(std::FILE* file, uint64_t offset, void* buf, size_t n, bool* read_error) {
  *read_error = false;
  if (offset > (uint64_t)INT64_MAX || fseeko(file, (off_t)offset, SEEK_SET) != 0) return -1;
  size_t got = std::fread(buf, 1, n, file);
  if (got < n && std::ferror(file)) {
    *read_error = true;
    std::clearerr(file);
  }
  return (int64_t)got;
}

void drive_scan_begin() {}
bool drive_usable(const char*) { return true; }
