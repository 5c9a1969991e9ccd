// The revision 12 program's further configuration reader members and the two
// option setters that copy a configured value into an option.
#include "build_config.h"
#if defined(ZEMBA_REV12_EXTRAS)
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "test_support.h"
#include "uci/config_file.h"
#include "uci/options.h"

namespace {

cConfigFile* read(const std::string& text) {
  cConfigFile* reader = new cConfigFile("/nonexistent/zemba.cfg", "=", ";", "EndcConfigFile");
  std::istringstream in(text);
  read_config_stream(in, *reader);
  return reader;
}

std::string written(const cConfigFile& reader) {
  std::ostringstream out;
  write_config(out, reader);
  return out.str();
}

TEST(ConfigExtras, DefaultReaderIsEmpty) {
  cConfigFile reader;
  // These defaults differ from what read() passes, where a semicolon starts a comment.
  EXPECT_EQ(reader.delimiter, "=");
  EXPECT_EQ(reader.comment, "#");
  EXPECT_EQ(reader.sentry, "");
  EXPECT_FALSE(reader.key_exists("Hash"));
  EXPECT_FALSE(reader.key_exists(""));
  std::string value = "old";
  // A missing key gives false but still assigns the default, so the old content of value is lost.
  EXPECT_FALSE(reader.get_value(value, "Hash", "32"));
  EXPECT_EQ(value, "32");
  EXPECT_EQ(written(reader), "");
}

TEST(ConfigExtras, LookUpRemoveAndWriteBack) {
  std::unique_ptr<cConfigFile> reader(read("Hash = 64\n"));
  EXPECT_TRUE(reader->key_exists("Hash"));
  EXPECT_FALSE(reader->key_exists("hash"));
  // Keys match whole and by letter case; a prefix of a stored key is not enough.
  EXPECT_FALSE(reader->key_exists("Has"));
  std::string value;
  EXPECT_TRUE(reader->get_value(value, "Hash", "32"));
  EXPECT_EQ(value, "64");
  EXPECT_EQ(written(*reader), "Hash = 64\n");

  reader.reset(read("b=2\na=1\n"));
  EXPECT_EQ(written(*reader), "a = 1\nb = 2\n");  // key order
  // Removing an unknown key leaves the other entries alone, hence the count of 2.
  reader->remove_key("missing");
  EXPECT_EQ(reader->contents.size(), 2u);
  reader->remove_key("a");
  EXPECT_FALSE(reader->key_exists("a"));
  EXPECT_EQ(written(*reader), "b = 2\n");
}

// The global option table with a reader of the test's own in place of the
// one read from zemba.cfg at start-up.
struct SetFromConfig : ::testing::Test {
  void SetUp() override {
    ensure_engine_init();
    saved = options.config;
  }
  void TearDown() override {
    delete options.config;
    options.config = saved;
    for (int i = 0; i < options.count; i++)
      cOptions::set_value(&options.options[i], options.options[i].default_value);
  }
  void use(const std::string& text) { use(read(text)); }
  void use(cConfigFile* reader) {
    if (options.config != saved) delete options.config;
    options.config = reader;
  }
  std::string value(const char* name) { return options.find(name)->value; }
  cConfigFile* saved = nullptr;
};

TEST_F(SetFromConfig, NullMove) {
  use("");
  // Moves the option away from its default first, so that the expected true can come only from the
  // setter.
  cOptions::set_value(options.find("NULLMOVE"), "false");
  options.set_nullmove_from_config();
  EXPECT_EQ(value("NULLMOVE"), "true");  // missing key: the default

  use("NULLMOVE = false\n");
  options.set_nullmove_from_config();
  EXPECT_EQ(value("NULLMOVE"), "false");
  // The key is present, so its value wins over the default passed here.
  options.set_from_config("NULLMOVE", "true");
  EXPECT_EQ(value("NULLMOVE"), "false");
}

TEST_F(SetFromConfig, ValuesReachTheOptionAsTheyFit) {
  const std::string long_value(300, '7');
  // The margin's stored value is two lines, and just the 200 before the line feed reaches the
  // option. The long book name is cut to OPTION_TEXT_SIZE - 1 characters.
  use("Hash = 128\nFUTILITY_MARGIN1 = 200\n  300\nBookFile = " + long_value + "\nNoSuch = 1\n");
  options.set_from_config("Hash", "16");
  EXPECT_EQ(value("Hash"), "128");
  options.set_from_config("FUTILITY_MARGIN1", "0");  // a continuation line
  EXPECT_EQ(value("FUTILITY_MARGIN1"), "200");
  options.set_from_config("BookFile", "");
  EXPECT_EQ(value("BookFile"), long_value.substr(0, OPTION_TEXT_SIZE - 1));

  // A key that names no option changes none; option names match byte for byte.
  std::string before;
  // Joins the values of the whole table into one text, so a change to any option shows in a single
  // comparison.
  for (int i = 0; i < options.count; i++) before += std::string(options.options[i].value) + "|";
  options.set_from_config("NoSuch", "x");
  options.set_from_config("hash", "x");
  // The name is six bytes with a NUL after Hash. A comparison that stopped at the NUL would take
  // it for Hash and change that option.
  options.set_from_config(std::string("Hash\0x", 6), "x");
  std::string after;
  for (int i = 0; i < options.count; i++) after += std::string(options.options[i].value) + "|";
  EXPECT_EQ(before, after);
}

// The reader that an option table builds from zemba.cfg in its working
// directory stops at "EndcConfigFile"; "EndConfig" is a line of text to it.
TEST_F(SetFromConfig, ConfiguredValuesEndAtTheSentry) {
  const std::unique_ptr<cOptions> table = option_table_reading(
      "Hash = 128\n\nEndConfig\n\nOwnBook = false\n\nEndcConfigFile\n\nPonder = true\n");
  ASSERT_NE(nullptr, table);
  use(table->config);
  table->config = nullptr;

  options.set_from_config("Hash", "16");
  EXPECT_EQ(value("Hash"), "128");
  options.set_from_config("OwnBook", "true");
  EXPECT_EQ(value("OwnBook"), "false");
  options.set_from_config("Ponder", "false");
  EXPECT_EQ(value("Ponder"), "false");  // after the sentry: the default
}

}  // namespace
#endif
