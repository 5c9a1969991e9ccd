// The tablebase registry: directories, file-name forms, extents, precedence
// and the men count (in this process); the fatal checks run in the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "tablebase/tb_registry.h"
#include "tb_test_files.h"

namespace {

using namespace tb_files;

// The first split table with 8-bit values whose white-to-move side has at
// least two extents (its plain files are too long to have their size checked).
int split_table() {
  for (int id = 1; id <= TB_TABLE_COUNT; id++) {
    const ST_TB_DESC& d = tb_desc[id];
    if ((d.flags & TB_FLAG_SPLIT) && !(d.flags & TB_FLAG_16BIT) && tb_extent_count(id, 0) >= 2)
      return id;
  }
  return 0;
}

TEST(TbRegistry, EarlierDirectoryWins) {
  const int KQK = table_id("kqk");
  Scratch s;
  std::string a = make_dir(s.path, "a"), b = make_dir(s.path, "b");
  copy_table("plain", "kqk.nbw", a);
  // b's file has the wrong size: reading it would end the program.
  write_file(b + "/kqk.nbw", Bytes(10, 0));
  EXPECT_EQ(register_tablebases((a + ";" + b).c_str()), 3);
  EXPECT_EQ(registered(KQK, 0), a + "/kqk.nbw");
  EXPECT_EQ(registered(KQK, 1), "");
  // A set-up starts from nothing.
  EXPECT_EQ(register_tablebases(s.path.c_str()), 0);
  EXPECT_EQ(registered(KQK, 0), "");
}

TEST(TbRegistry, ExtentsFromTwoDirectories) {
  if (build::tb_index_32)
    GTEST_SKIP() << "the 32-bit tables of the revision 12 program are never split";
  const int id = split_table();
  ASSERT_NE(id, 0);
  const std::string name = tb_desc[id].name;
  Scratch s;
  std::string a = make_dir(s.path, "a"), b = make_dir(s.path, "b");
  write_file(a + "/" + name + ".0.nbw", Bytes(8192, 0));
  write_file(b + "/" + name + ".1.nbw", Bytes(8192, 0));
  EXPECT_EQ(register_tablebases((a + "," + b).c_str()), 6);
  EXPECT_EQ(registered(id, 0, 0), a + "/" + name + ".0.nbw");
  EXPECT_EQ(registered(id, 0, 1), b + "/" + name + ".1.nbw");
  EXPECT_EQ(registered(id, 0, 2), "");
}

TEST(TbRegistry, ExtentNamesCountOnInLetters) {
  if (build::tb_index_32) GTEST_SKIP() << "the revision 12 program has no six-man table with pawns";
  // krbknp, white to move: 17 extents, the last ones named with letters.
  const int krbknp = table_id("krbknp");
  ASSERT_EQ(tb_extent_count(krbknp, 0), 17);
  Scratch s;
  for (const char* part : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b"})
    write_file(s.path + "/krbknp." + part + ".nbw", Bytes(1, 0));
  // Extents 0-11 are found; the search for 12 stops the side there.
  EXPECT_EQ(register_tablebases(s.path.c_str()), 6);
  EXPECT_EQ(registered(krbknp, 0, 11), s.path + "/krbknp.b.nbw");
  EXPECT_EQ(registered(krbknp, 0, 12), "");
}

TEST(TbRegistry, BlackToMoveAloneCounts) {
  const int KQK = table_id("kqk");
  Scratch s;
  copy_table("plain", "kqk.nbb", s.path);
  EXPECT_EQ(register_tablebases(s.path.c_str()), 3);
  EXPECT_EQ(registered(KQK, 0), "");
  EXPECT_EQ(registered(KQK, 1), s.path + "/kqk.nbb");
}

TEST(TbRegistry, FileNameForms) {
  const int KQK = table_id("kqk");
  // Each of the five forms alone is found; with two, the earlier one.
  const Bytes plain = read_file(data_dir("plain") + "/kqk.nbw");
  const Bytes packed = read_file(data_dir("compressed") + "/kqk.nbw.emd");
  struct Case {
    std::vector<std::string> files;
    std::string found;
  } cases[] = {
      {{"kqk.nbw"}, "kqk.nbw"},
      {{"kqk.nbw.emd"}, "kqk.nbw.emd"},
      {{"kqk_nbw.emd"}, "kqk_nbw.emd"},
      {{"kqk_nbw_emd"}, "kqk_nbw_emd"},
      {{"kqknbw.emd"}, "kqknbw.emd"},
      {{"kqknbw.emd", "kqk_nbw_emd", "kqk.nbw.emd"}, "kqk.nbw.emd"},
      {{"kqk.nbw", "kqk_nbw.emd"}, "kqk.nbw"},
      {{"KQK.NBW", "kqk.nbw.EMD", "kqk.emd"}, ""},
  };
  for (const Case& c : cases) {
    Scratch s;
    for (const std::string& f : c.files)
      write_file(s.path + "/" + f, f == "kqk.nbw" ? plain : packed);
    register_tablebases(s.path.c_str());
    EXPECT_EQ(registered(KQK, 0), c.found.empty() ? "" : s.path + "/" + c.found) << c.files[0];
    EXPECT_EQ(tb_desc[KQK].decode_info[0][0] != nullptr, c.found.find("emd") != std::string::npos)
        << c.files[0];
  }
}

// The listing the registry is given in place of the directory's own.
std::vector<std::string> fed_names;
bool fed_listing_ok = true;
bool fed_listing(const char*, std::vector<std::string>* names) {
  *names = fed_names;
  return fed_listing_ok;
}

TEST(TbRegistry, ListingSparesOnlyNamesThatNoEntryMatchesInAnyCase) {
  // On a file system that ignores letter case a listing can show KQK.NBW
  // while "kqk.nbw" opens: the listing only passes over a name that no entry
  // matches even with case ignored, and the open decides the rest.
  const int KQK = table_id("kqk");
  const Bytes plain = read_file(data_dir("plain") + "/kqk.nbw");
  const Bytes packed = read_file(data_dir("compressed") + "/kqk.nbw.emd");
  struct Case {
    const char* on_disk;
    std::vector<std::string> listing;
    bool listed;  // the listing could be made
    const char* found;
  } cases[] = {
      {"kqk.nbw", {"KQK.NBW"}, true, "kqk.nbw"},
      {"kqk.nbw", {"readme", "Kqk.Nbw", "krk.nbb"}, true, "kqk.nbw"},
      {"kqk.nbw.emd", {"KQK.NBW", "KQK.NBW.EMD"}, true, "kqk.nbw.emd"},
      {"kqk_nbw_emd", {"KQK_NBW_EMD"}, true, "kqk_nbw_emd"},
      // No entry matches: the file is not tried, though it would open.
      {"kqk.nbw", {"kqk.nbb", "KQK.NBW.BAK"}, true, ""},
      {"kqk.nbw", {}, true, ""},
      // No listing: every name is tried.
      {"kqk.nbw", {}, false, "kqk.nbw"},
  };
  for (const Case& c : cases) {
    Scratch s;
    write_file(s.path + "/" + c.on_disk, std::strstr(c.on_disk, "emd") ? packed : plain);
    fed_names = c.listing;
    fed_listing_ok = c.listed;
    tb_set_directory_lister(fed_listing);
    register_tablebases(s.path.c_str());
    tb_set_directory_lister(nullptr);
    EXPECT_EQ(registered(KQK, 0), *c.found ? s.path + "/" + c.found : "") << c.on_disk;
  }

  // An upper-case file on this case-sensitive file system, listed as it is:
  // "kqk.nbw" is tried and does not open.
  Scratch s;
  write_file(s.path + "/KQK.NBW", plain);
  EXPECT_EQ(register_tablebases(s.path.c_str()), 0);
  EXPECT_EQ(registered(KQK, 0), "");
}

TEST(TbRegistry, PathLists) {
  const int KQK = table_id("kqk");
  Scratch s;
  copy_table("plain", "kqk.nbw", s.path);
  copy_table("plain", "krk.nbb", s.path);
  EXPECT_EQ(register_tablebases(nullptr), 0);
  EXPECT_EQ(register_tablebases("no-such-dir,;"), 0);         // three elements, none holds a file
  EXPECT_EQ(register_tablebases((s.path + "/").c_str()), 3);  // no second separator
  EXPECT_EQ(registered(KQK, 0), s.path + "/kqk.nbw");

  // An empty list is the current directory.
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(s.path.c_str()), 0);
  const int empty = register_tablebases("");
  const std::string found = registered(table_id("krk"), 1);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(empty, 3);
  EXPECT_EQ(found, "krk.nbb");
}

TEST(TbRegistry, MissingDirectoriesAndFilesInTheList) {
  // Elements that hold no file (missing, a plain file, a missing directory
  // below a file) are passed over without hiding the directories after them.
  const int KQK = table_id("kqk");
  Scratch s;
  copy_table("plain", "kqk.nbw", s.path);
  const std::string file = s.path + "/kqk.nbw";
  const std::string list = s.path + "/no-such-dir;" + file + ";" + file + "/below;" + s.path;
  EXPECT_EQ(register_tablebases(list.c_str()), 3);
  EXPECT_EQ(registered(KQK, 0), s.path + "/kqk.nbw");
  EXPECT_FALSE(directory_missing(""));
  EXPECT_FALSE(directory_missing(s.path.c_str()));
  EXPECT_FALSE(directory_missing((s.path + "/").c_str()));
  EXPECT_TRUE(directory_missing((s.path + "/no-such-dir").c_str()));
  EXPECT_TRUE(directory_missing(file.c_str()));
  EXPECT_TRUE(directory_missing((file + "/below").c_str()));

  // The listing that spares the opens of absent names holds every entry.
  std::vector<std::string> names;
  ASSERT_TRUE(directory_names((s.path + "/").c_str(), &names));
  EXPECT_NE(std::find(names.begin(), names.end(), "kqk.nbw"), names.end());
  EXPECT_FALSE(directory_names((s.path + "/no-such-dir").c_str(), &names));
}

TEST(TbRegistry, PathsOf1024CharactersAreSkipped) {
  // A directory whose table path is exactly 1023 characters is used; one
  // character more and the file is not tried. A list element of 1024 is skipped.
  Scratch s;
  auto deep_dir = [&](size_t total) {
    std::string dir = s.path;
    while (dir.size() + 200 < total) dir = make_dir(dir, std::string(190, 'd'));
    return make_dir(dir, std::string(total - dir.size() - 1, 'e'));
  };
  const size_t file_len = std::string("/kqk.nbw").size();
  const std::string fits = deep_dir(1023 - file_len), over = deep_dir(1024 - file_len);
  ASSERT_EQ(fits.size() + file_len, 1023u);
  ASSERT_EQ(over.size() + file_len, 1024u);
  copy_table("plain", "kqk.nbw", fits);
  copy_table("plain", "kqk.nbw", over);
  EXPECT_EQ(register_tablebases(fits.c_str()), 3);
  EXPECT_EQ(register_tablebases(over.c_str()), 0);

  const std::string long_element = std::string(1024, 'x');
  EXPECT_EQ(register_tablebases((long_element + ";" + fits).c_str()), 3);
}

TEST(TbRegistry, MenCountIsTheLargestFound) {
  Scratch s;
  copy_table("plain", "kqk.nbb", s.path);
  const int kqkr = table_id("kqkr");
  write_file(s.path + "/kqkr.nbw", Bytes(tb_desc[kqkr].length[0], 0));
  EXPECT_EQ(register_tablebases(s.path.c_str()), 4);
}

}  // namespace
