// The group description files: what is read back from the bytes on disk,
// and how a write that cannot be completed leaves the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hotel/GroupFile.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Tests the group description files: the file name for a group number, the description read back
// as the first line of a file's bytes, and a write that either stores the text exactly or reports
// the file and leaves the old contents. Each test gets its own folder from mkdtemp in SetUp, and
// TearDown removes it with everything in it. Put and Get move raw bytes in binary mode, so line
// ends, NULs and high bytes reach the code unchanged. Others lists any name in the folder besides
// the expected files, which catches temporaries a write leaves behind.
class GroupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zy-groupfile-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place and creates the folder, so the string's own
    // buffer is handed over and dir_ is set only after the call has succeeded.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }
  void Put(const fs::path& p, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read that follows. The default open mode truncates, so a shorter text fully replaces a
    // longer one.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads every byte up to end of file; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Everything in the folder but the named files (left-over temporaries).
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const auto n = e.path().filename().string();
      if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
    }
    return out;
  }
  fs::path dir_;
};

TEST(GroupFileNameTest, Names) {
  const struct {
    int group;
    const char* name;
  } cases[] = {{1, "Group01.txt"},  {7, "Group07.txt"},    {32, "Group32.txt"},
               {40, "Group40.txt"}, {100, "Group100.txt"}, {0, "Group00.txt"}};
  // Two digits with a leading zero up to 99, and more digits above without cutting, as 100 becomes
  // Group100.txt.
  for (const auto& c : cases) EXPECT_EQ(GroupFileName(c.group), c.name) << c.group;
  // Only the ends of the range are probed: 0 and 33 are outside, 1 and 32 inside.
  EXPECT_FALSE(IsGroupWithFile(0));
  EXPECT_TRUE(IsGroupWithFile(1));
  EXPECT_TRUE(IsGroupWithFile(32));
  EXPECT_FALSE(IsGroupWithFile(33));
}

TEST_F(GroupFileTest, ReadsTheFirstLine) {
  const std::string longLine(300, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::string description;
  } cases[] = {
      {"as written", "Piano terra", "Piano terra"},
      {"LF", "Piano\nsecondo", "Piano"},
      {"CRLF", "Piano terra\r\nsecondo\r\n", "Piano terra"},
      {"CR without LF kept", "Piano\r", "Piano\r"},
      {"CR inside kept", "a\rb\n", "a\rb"},
      {"NUL ends it", std::string("Gruppo\0nascosto\n", 16), "Gruppo"},
      {"300 bytes", longLine, std::string(254, 'x')},
      {"300 bytes then CRLF", longLine + "\r\n", std::string(254, 'x')},
      {"254 bytes and CRLF", std::string(254, 'y') + "\r\nz", std::string(254, 'y')},
      {"empty file", "", ""},
      {"empty first line", "\r\nsecondo", ""},
      {"Windows-1252 bytes", "Caff\xe8", "Caff\xe8"},
  };
  // Every case rewrites the same Group05.txt and also feeds the same bytes to
  // GroupDescriptionFromBytes, so reading the file and parsing the bytes must agree. The cap is
  // 254 bytes: 300 x bytes read back as 254 whether or not a line end follows, and a 254-byte line
  // followed by CRLF gives exactly its 254 bytes.
  for (const auto& c : cases) {
    Put(dir_ / "Group05.txt", c.bytes);
    EXPECT_EQ(ReadGroupDescription(dir_, 5), c.description) << c.what;
    EXPECT_EQ(GroupDescriptionFromBytes(c.bytes), c.description) << c.what;
  }
}

TEST_F(GroupFileTest, MissingOrUnopenableIsNothing) {
  EXPECT_EQ(ReadGroupDescription(dir_, 3), std::nullopt);
  // A folder with the file's name makes the path exist without being readable as a file; this too
  // gives no description rather than an empty one.
  fs::create_directory(dir_ / "Group04.txt");
  EXPECT_EQ(ReadGroupDescription(dir_, 4), std::nullopt);
  EXPECT_EQ(ReadGroupDescription(dir_ / "absent", 1), std::nullopt);
  // Groups beyond 32 are looked for like the others.
  Put(dir_ / "Group40.txt", "Quaranta\n");
  EXPECT_EQ(ReadGroupDescription(dir_, 40), "Quaranta");
}

TEST_F(GroupFileTest, WritesWithoutLineEndAndReadsBack) {
  const struct {
    int group;
    std::string text;
  } cases[] = {{1, "Primo piano"}, {32, ""}, {7, std::string(300, 'q')}, {7, "Caff\xe8"}};
  // Each file must hold exactly the text, with no line end added. The 300-byte text is stored
  // whole even though reading stops at 254 bytes, and an empty text still creates Group32.txt, as
  // the Others check below relies on.
  for (const auto& c : cases) {
    const auto w = WriteGroupDescription(dir_, c.group, c.text);
    ASSERT_TRUE(w.ok) << w.reason;
    EXPECT_EQ(Get(GroupFilePath(dir_, c.group)), c.text);
  }
  EXPECT_EQ(ReadGroupDescription(dir_, 7), "Caff\xe8");
  // Replacing a longer text leaves nothing of it behind.
  ASSERT_TRUE(WriteGroupDescription(dir_, 1, "Uno").ok);
  EXPECT_EQ(Get(dir_ / "Group01.txt"), "Uno");
  // Only the three written files remain, so no temporary outlives a successful write.
  EXPECT_TRUE(Others({"Group01.txt", "Group07.txt", "Group32.txt"}).empty());
}

TEST_F(GroupFileTest, GroupsWithoutFileAreNotWritten) {
  // Groups outside 1 to 32 are refused before any file is touched: no file name is reported and
  // the folder stays empty.
  for (int group : {0, 33, 40, 99, -1}) {
    const auto w = WriteGroupDescription(dir_, group, "x");
    EXPECT_FALSE(w.ok) << group;
    EXPECT_TRUE(w.file.empty()) << group;
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(GroupFileTest, UnwritableIsNamedAndTheOldKept) {
  // A folder in the way of the file.
  fs::create_directory(dir_ / "Group02.txt");
  auto w = WriteGroupDescription(dir_, 2, "nuovo");
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.file, dir_ / "Group02.txt");
  EXPECT_FALSE(w.reason.empty());
  EXPECT_TRUE(fs::is_directory(dir_ / "Group02.txt"));
  // A folder that does not exist.
  w = WriteGroupDescription(dir_ / "absent", 3, "nuovo");
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.file, dir_ / "absent" / "Group03.txt");
  // A file the write cannot complete (the file size limit of the writing
  // process is below the text's length): the old text stays whole.
  Put(dir_ / "Group03.txt", "vecchio");
  // The limit is set in a child process so that it does not bind the test runner itself.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 16 bytes, soft and hard, below the 200 bytes being written.
    const rlimit lim{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const auto r = WriteGroupDescription(dir_, 3, std::string(200, 'n'));
    ::_exit(!r.ok && r.file == dir_ / "Group03.txt" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Get(dir_ / "Group03.txt"), "vecchio");
  // No partial or temporary file is left beside the kept ones.
  EXPECT_TRUE(Others({"Group02.txt", "Group03.txt"}).empty());
  // Without root's rights a read-only file is also kept.
  if (::geteuid() != 0) {
    Put(dir_ / "Group04.txt", "fisso");
    fs::permissions(dir_ / "Group04.txt", fs::perms::owner_read);
    w = WriteGroupDescription(dir_, 4, "nuovo");
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.file, dir_ / "Group04.txt");
    EXPECT_EQ(Get(dir_ / "Group04.txt"), "fisso");
  }
}

}  // namespace
}  // namespace zy
