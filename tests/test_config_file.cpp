// The configuration file grammar: comments, continuation lines, the sentry,
// trimming and duplicates; and a file that is missing or not text at all.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "harness.h"
#include "uci/config_file.h"

namespace {

using Map = std::map<std::string, std::string>;

// Feeds texts to the configuration reader and compares the resulting key and value map, then
// checks reading from disk and the start of the engine itself. parse() gives the reader a path
// that should not exist, so the map holds just what read_config_stream() takes from the text. The
// tests with real files construct the reader on a scratch path, where the constructor does the
// reading, or run the engine with the scratch directory as its working directory.
Map parse(const std::string& text) {
  cConfigFile reader("/nonexistent/zemba.cfg", "=", ";", "EndConfig");
  std::istringstream in(text);
  read_config_stream(in, reader);
  return reader.contents;
}

TEST(ConfigFile, Grammar) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the last case holds NUL bytes and passes its
    // length of 8 explicitly.
    std::string text;
    // A map holds one value per key, so a repeated key shows up as its last value, and the order
    // of entries is not tested.
    Map expected;
  } cases[] = {
      {"empty file", "", {}},
      {"spaces and comment trimmed", "  key  =  value  ; a comment\n", {{"key", "value"}}},
      {"all six blanks trimmed, inner kept", "\t\v\r\f a b \t=\f c \t d \r\n", {{"a b", "c \t d"}}},
      {"second delimiter belongs to the value", "a=b=c\n", {{"a", "b=c"}}},
      {"empty key", "=v\n", {{"", "v"}}},
      {"last occurrence wins", "k=1\nk=2\n", {{"k", "2"}}},
      {"last line without line feed", "k=v", {{"k", "v"}}},
      {"text before any entry ignored", "plain text\n; note\nk=v\n", {{"k", "v"}}},
      {"continuation keeps indentation; a blank line ends the entry",
       "k=v\n  more text\n\n  ignored\n",
       {{"k", "v\n  more text"}}},
      {"a line of blanks ends the entry", "k=v\n \t \nlost\nj=w\n", {{"k", "v"}, {"j", "w"}}},
      {"comment-only line adds nothing", "k=v\n; only comment\ntext\n", {{"k", "v\ntext"}}},
      {"white space before a comment joins without line feed",
       "k=v\n   ; c\nx\n",
       {{"k", "v   \nx"}}},
      {"continuation up to the end of input", "k=v\n  tail", {{"k", "v\n  tail"}}},
      {"continuation loses its comment", "k=v\nmore ; c = d\n", {{"k", "v\nmore"}}},
      {"next entry ends the continuation", "k=v\nw\nj=x\n", {{"k", "v\nw"}, {"j", "x"}}},
      {"CR LF line ends", "k=v\r\n  more\r\nj=w\r\n", {{"k", "v\n  more"}, {"j", "w"}}},
      {"sentry inside a comment does not count",
       "a=1 ; EndConfig\nb=2\n",
       {{"a", "1"}, {"b", "2"}}},
      {"sentry in an entry line: that entry is lost", "a=1\n\nk=xEndConfigx\nb=2\n", {{"a", "1"}}},
      {"sentry line ends the entry before it, which is kept",
       "a=1\nEndConfig\nb=2\n",
       {{"a", "1"}}},
      {"sentry inside a continuation line", "a=1\nfooEndConfig\nb=2\n", {{"a", "1"}}},
      {"sentry before any entry", "EndConfig\na=1\n", {}},
      {"letter case of keys kept", "Key=1\nkey=2\n", {{"Key", "1"}, {"key", "2"}}},
      {"NUL bytes are plain bytes",
       std::string("k\0x=v\0w\n", 8),
       {{std::string("k\0x", 3), std::string("v\0w", 3)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, parse(c.text)) << c.name;
}

TEST(ConfigFile, EmptySentryNeverEnds) {
  cConfigFile reader("/nonexistent/zemba.cfg", "=", ";", "");
  // Both entries must arrive. A plain search finds an empty text in every line, so without special
  // treatment reading would stop at the first one.
  std::istringstream in("a=1\n\nb=2\n");
  read_config_stream(in, reader);
  EXPECT_EQ((Map{{"a", "1"}, {"b", "2"}}), reader.contents);
}

TEST(ConfigFile, HugeInputIsReadOnlyUpToTheLimit) {
  // The blank line closes the entry a, so the padding that follows is ignored and not joined to
  // its value. The loop stops at or beyond the limit, which puts b=2 outside the part that is
  // read.
  std::string text = "a=1\n\n";
  while (text.size() < CONFIG_READ_LIMIT) text += "padding without a delimiter\n";
  text += "b=2\n";
  EXPECT_EQ((Map{{"a", "1"}}), parse(text));
  // One endless line costs no more than the limit either.
  EXPECT_EQ(Map{}, parse(std::string(3 * CONFIG_READ_LIMIT, 'x') + "\nb=2\n"));
}

TEST(ConfigFile, ReadsTheNamedFileOrNothing) {
  ScratchDir scratch;
  const std::string dir = scratch.path;
  std::string path = dir + "/zemba.cfg";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // reader opens it.
  std::ofstream(path) << "Hash = 16\nEndConfig\n";
  cConfigFile present(path, "=", ";", "EndConfig");
  EXPECT_EQ((Map{{"Hash", "16"}}), present.contents);
  // A missing file is no error: construction succeeds and the map is empty.
  cConfigFile missing(dir + "/none.cfg", "=", ";", "EndConfig");
  EXPECT_TRUE(missing.contents.empty());
}

TEST(ConfigFile, EngineStartsSilentlyWhateverTheFileHolds) {
  std::string binary;
  // 37 is odd, so the low byte runs through all 256 values every 256 steps; the 4096 bytes hold
  // each value 16 times, NUL and line feed included.
  for (int i = 0; i < 4096; i++) binary += (char)(i * 37 + 11);
  const std::string files[] = {"Hash = 1\nMax CPUs = 0\nNalimovCache=99999\n", binary};
  for (const std::string& content : files) {
    ScratchDir scratch;
    const std::string dir = scratch.path;
    std::ofstream(dir + "/zemba.cfg", std::ios::binary) << content;
    // Starts at a value that differs from the expected 0, so an exit code that is not filled in
    // fails the test.
    int code = -1;
    // The whole output is compared, so a single warning about the file's contents would fail the
    // test.
    EXPECT_EQ("readyok\n", run_engine_script("isready\n", &code, dir));
    EXPECT_EQ(0, code);
  }
  // A directory where the file should be cannot be read: still silent.
  ScratchDir scratch;
  const std::string dir = scratch.path;
  // The directory must really have been made, or the run below would test a missing file instead.
  ASSERT_EQ(0, system(("mkdir " + dir + "/zemba.cfg").c_str()));
  EXPECT_EQ("readyok\n", run_engine_script("isready\n", nullptr, dir));
}

}  // namespace
