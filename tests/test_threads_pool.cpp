// The helper pool: start-up, rest until a split hands work, shut-down; and
// the platform locks the threads rely on.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "one_processor.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "search/threads.h"

namespace {

// Threads of this process other than the caller that the kernel shows as
// runnable. A helper resting on its wake object is never runnable; a spinning
// one always is.
int runnable_other_threads() {
  long self = syscall(SYS_gettid);
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (std::atol(e->d_name) == self) continue;
    std::string path = std::string("/proc/self/task/") + e->d_name + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char buf[512] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The state follows the parenthesised command name.
    const char* close = std::strrchr(buf, ')');
    if (close && close[1] == ' ' && close[2] == 'R') count++;
  }
  closedir(dir);
  return count;
}

// Waits (bounded) until `want` other threads are runnable and stay so for a
// few samples in a row.
bool settles_at(int want) {
  int streak = 0;
  for (int i = 0; i < 500; i++) {
    streak = runnable_other_threads() == want ? streak + 1 : 0;
    if (streak >= 5) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// When another test of this program already ran the engine's start-up, its
// helpers are stopped first and started again afterwards.
bool take_over_pool() {
  bool running = threads[1].running.load() != 0;
  if (running) {
    stop_threads();
    destroy_thread_locks();
  }
  search_state = STATE_IDLE;
  return running;
}
void hand_back_pool(bool running) {
  search_state = STATE_IDLE;
  if (running) {
    init_split_locks();
    init_threads();
  }
}

class ThreadPool : public ::testing::Test {
 protected:
  void SetUp() override {
    was_running_ = take_over_pool();
    init_split_locks();
    init_threads();
  }
  void TearDown() override {
    stop_threads();
    destroy_thread_locks();
    hand_back_pool(was_running_);
  }
  bool was_running_ = false;
};

TEST_F(ThreadPool, StartsSevenHelpersThatRestUntilASplitWakesThem) {
  for (int k = 1; k < MAX_THREADS; k++) {
    EXPECT_EQ(threads[k].running.load(), 1) << k;
    EXPECT_EQ(threads[k].idle.load(), 1) << k;
    EXPECT_EQ(threads[k].has_work.load(), 0) << k;
  }
  EXPECT_TRUE(settles_at(0)) << "helpers spin while no search runs";

  // A wake-up with no search running puts them straight back to rest.
  wake_helpers(8);
  EXPECT_TRUE(settles_at(0));

  // In a search whose threads all have a processor the helpers of the search
  // wait awake, so that a split finds them at once; the others rest. When the
  // search ends they all rest.
  ASSERT_GE(platform_processor_count(), 1);
  search_state = STATE_SEARCHING;
  wake_helpers(4);
  EXPECT_TRUE(settles_at(platform_processor_count() >= 4 ? 3 : 0));
  for (int k = 1; k < 4; k++) EXPECT_EQ(threads[k].idle.load(), 1) << "still available: " << k;
  search_state = STATE_IDLE;
  EXPECT_TRUE(settles_at(0));
}

// With more threads than processors the idle helpers leave the processors to
// the searching threads: they rest even while the search runs, and wake when
// a search with room for them begins.
TEST_F(ThreadPool, HelpersRestDuringASearchWithMoreThreadsThanProcessors) {
  search_state = STATE_SEARCHING;
  {
    OneProcessor pin;
    if (!pin.pinned()) GTEST_SKIP() << "cannot pin to one processor";
    EXPECT_EQ(platform_processor_count(), 1);
    wake_helpers(2);
    EXPECT_TRUE(settles_at(0));
  }
  if (platform_processor_count() >= 2) {
    wake_helpers(2);
    EXPECT_TRUE(settles_at(1));
  }
  search_state = STATE_IDLE;
  EXPECT_TRUE(settles_at(0));
}

TEST_F(ThreadPool, OneThreadWakesNoHelperAndOffersNoSplit) {
  search_state = STATE_SEARCHING;
  wake_helpers(1);
  EXPECT_TRUE(settles_at(0));
  EXPECT_EQ(search_thread_count(), 1);
  EXPECT_FALSE(helper_available(0));
}

TEST_F(ThreadPool, IdleHelpersBelowTheActiveCountAreAvailable) {
  search_state = STATE_SEARCHING;
  wake_helpers(3);
  EXPECT_EQ(search_thread_count(), 3);
  EXPECT_TRUE(helper_available(0));
  // An idle helper is available to another helper too.
  EXPECT_TRUE(helper_available(2));
  threads[1].idle = 0;
  threads[2].idle = 0;
  EXPECT_FALSE(helper_available(0)) << "helper 3 is above the active count";
  threads[1].idle = 1;
  threads[2].idle = 1;
}

TEST_F(ThreadPool, ActiveCountIsClampedToTheThreadRecords) {
  search_state = STATE_SEARCHING;
  wake_helpers(50);
  EXPECT_EQ(search_thread_count(), MAX_THREADS);
  wake_helpers(0);
  EXPECT_EQ(search_thread_count(), 1);
}

TEST_F(ThreadPool, ShutDownEndsHelpersThatRestOrWaitAwakeDuringASearch) {
  search_state = STATE_SEARCHING;
  {
    OneProcessor pin;
    wake_helpers(8);
    EXPECT_TRUE(settles_at(0));
  }
  // Now helpers 1 to 3 wait awake (given the processors), 4 to 7 rest.
  wake_helpers(4);
  // TearDown stops them: every running flag must be clear afterwards.
}

TEST(ThreadPoolRestart, ShutDownEndsEveryHelperAndAFreshStartWorks) {
  bool was_running = take_over_pool();
  for (int round = 0; round < 2; round++) {
    search_state = STATE_IDLE;
    init_split_locks();
    init_threads();
    for (int k = 1; k < MAX_THREADS; k++) ASSERT_EQ(threads[k].running.load(), 1);
    stop_threads();
    for (int k = 1; k < MAX_THREADS; k++) EXPECT_EQ(threads[k].running.load(), 0) << k;
    destroy_thread_locks();
  }
  search_state = STATE_IDLE;
  EXPECT_TRUE(settles_at(0));
  hand_back_pool(was_running);
}

// The locks themselves: no increment may be lost under contention.
TEST(PlatformLocks, MutexAndSpinlockSerialiseTheirSections) {
  constexpr int kThreads = 6, kRounds = 20000;
  ST_LOCK lock;
  lock_init(&lock);
  ST_SPINLOCK spin;
  long guarded_by_lock = 0, guarded_by_spin = 0;
  std::vector<std::thread> pool;
  for (int i = 0; i < kThreads; i++)
    pool.emplace_back([&] {
      for (int r = 0; r < kRounds; r++) {
        lock_take(&lock);
        guarded_by_lock++;
        lock_release(&lock);
        spin_lock(&spin);
        guarded_by_spin++;
        spin_unlock(&spin);
      }
    });
  for (auto& th : pool) th.join();
  lock_destroy(&lock);
  EXPECT_EQ(guarded_by_lock, (long)kThreads * kRounds);
  EXPECT_EQ(guarded_by_spin, (long)kThreads * kRounds);
}

}  // namespace
