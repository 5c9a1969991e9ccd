// Input polling during a search: which lines act, one line per poll, the
// 254-character pieces, end of input; and the clock.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "capture_stdout.h"
#include "platform/platform.h"
#include "search/search_control.h"
#include "uci/input.h"

namespace {

// Standard input of this process replaced by a pipe the test writes into.
class PollInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unbuffered as in the engine, so that a pending line is never hidden
    // inside the stream where the descriptor test cannot see it.
    static bool once = [] {
      std::setvbuf(stdin, nullptr, _IONBF, 0);
      return true;
    }();
    (void)once;
    saved_stdin_ = dup(0);
    int p[2];
    ASSERT_EQ(0, pipe(p));
    dup2(p[0], 0);
    close(p[0]);
    writer_ = p[1];
    std::clearerr(stdin);
    search_state = STATE_SEARCHING;
    quit_requested = false;
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    std::clearerr(stdin);
    search_state = STATE_IDLE;
    quit_requested = false;
  }
  void feed(const std::string& text) {
    ASSERT_EQ((ssize_t)text.size(), write(writer_, text.data(), text.size()));
  }
  void close_writer() {
    close(writer_);
    writer_ = -1;
  }
  std::string poll() {
    return capture_stdout([] { poll_input(); });
  }

  int saved_stdin_ = -1;
  int writer_ = -1;
};

TEST_F(PollInput, LinesDuringASearch) {
  struct Case {
    const char* line;
    uint32_t state;
    bool quit;
    const char* output;
  } cases[] = {
      {"stop\n", STATE_STOP, false, ""},
      {"STOP\n", STATE_STOP, false, ""},
      {"Stopping now\n", STATE_STOP, false, ""},
      {"stop\r\n", STATE_STOP, false, ""},
      {"quit\n", STATE_STOP, true, ""},
      {"QuitAll\n", STATE_STOP, true, ""},
      {"isready\n", STATE_SEARCHING, false, "readyok\n"},
      {"ISREADY\n", STATE_SEARCHING, false, "readyok\n"},
      {"position startpos moves e2e4\n", STATE_SEARCHING, false, ""},
      {"go infinite\n", STATE_SEARCHING, false, ""},
      {"sto\n", STATE_SEARCHING, false, ""},
      {" stop\n", STATE_SEARCHING, false, ""},
      {"\n", STATE_SEARCHING, false, ""},
  };
  for (const Case& c : cases) {
    search_state = STATE_SEARCHING;
    quit_requested = false;
    feed(c.line);
    EXPECT_EQ(c.output, poll()) << c.line;
    EXPECT_EQ(c.state, search_state.load()) << c.line;
    EXPECT_EQ(c.quit, quit_requested.load()) << c.line;
    EXPECT_EQ(0, input_available()) << "the whole line was consumed: " << c.line;
  }
}

TEST_F(PollInput, NothingWaitingReturnsAtOnce) {
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ("", poll());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(STATE_SEARCHING, search_state.load());
}

TEST_F(PollInput, OneLinePerPoll) {
  feed("isready\nstop\n");
  EXPECT_EQ("readyok\n", poll());
  EXPECT_EQ(STATE_SEARCHING, search_state.load());
  EXPECT_NE(0, input_available());  // the second line still waits
  EXPECT_EQ("", poll());
  EXPECT_EQ(STATE_STOP, search_state.load());
}

TEST_F(PollInput, LongLinesArriveIn254CharacterPieces) {
  // The piece after 254 characters is a line of its own.
  feed(std::string(254, 'x') + "stop\n");
  EXPECT_EQ("", poll());
  EXPECT_EQ(STATE_SEARCHING, search_state.load());
  EXPECT_EQ("", poll());
  EXPECT_EQ(STATE_STOP, search_state.load());
  // A tail that is no command is dropped.
  search_state = STATE_SEARCHING;
  feed("isready" + std::string(300, 'y') + "\n");
  EXPECT_EQ("readyok\n", poll());
  EXPECT_EQ("", poll());
  EXPECT_EQ(STATE_SEARCHING, search_state.load());
  EXPECT_EQ(0, input_available());
}

TEST_F(PollInput, EndOfInputIsQuit) {
  close_writer();
  EXPECT_NE(0, input_available());
  EXPECT_EQ("", poll());
  EXPECT_EQ(STATE_STOP, search_state.load());
  EXPECT_TRUE(quit_requested.load());
}

TEST(Clock, MillisecondsOfTheWallClock) {
  uint32_t a = now_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  uint32_t elapsed = now_ms() - a;  // modulo 2^32
  EXPECT_GE(elapsed, 45u);
  EXPECT_LT(elapsed, 2000u);
  uint64_t wall = (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  EXPECT_LT((uint32_t)(now_ms() - (uint32_t)wall) + 1000u, 2000u);  // within a second
}

}  // namespace
