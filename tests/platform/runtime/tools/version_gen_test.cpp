// The build-time generator of version blocks, run as the build runs it:
// what it writes for its arguments, and how it refuses bad ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/version_info.h"
#include "tests/platform/runtime/runtime_test_util.h"

using rtl_test::TempDir;

namespace {

struct Outcome {
  int exitCode;  // -1: did not end by itself
  std::string errors;
};

// Runs the generator with its standard input empty; a generator that hangs
// is ended by the alarm it inherits.
Outcome RunGenerator(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    std::vector<char*> argv{const_cast<char*>(JQ_VERSION_GEN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::alarm(60);
    ::execv(JQ_VERSION_GEN, argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string errors;
  char buf[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) errors.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, errors};
  return {WEXITSTATUS(status), errors};
}

// The bytes of the block in a generated source, and whether the array's
// declared size matches them.
std::string BlockOf(const std::string& source, bool& sizeMatches) {
  std::string bytes;
  const std::size_t open = source.find("] = {");
  const std::size_t declared = source.rfind('[', open);
  for (std::size_t at = source.find("0x", open); at != std::string::npos; at = source.find("0x", at + 4))
    bytes.push_back(static_cast<char>(std::stoul(source.substr(at + 2, 2), nullptr, 16)));
  sizeMatches = open != std::string::npos && declared != std::string::npos &&
                source.substr(declared + 1, open - declared - 1) == std::to_string(bytes.size());
  return bytes;
}

TEST(VersionGen, WritesTheBlockForItsArguments) {
  TempDir dir;
  const std::string out = dir.path() + "/block.c";
  const Outcome o = RunGenerator({"--output", out, "--version", "1.2.30000.65535", "--type", "dll", "--debug",
                                  "--set", "CompanyName=JQ", "--set", "FileDescription=运动控制", "--set",
                                  "Comments=a=b", "--set", "LegalTrademarks="});
  ASSERT_EQ(o.exitCode, 0) << o.errors;
  EXPECT_EQ(o.errors, "");
  const std::string source = rtl_test::Bytes(dir.File("block.c"));
  EXPECT_NE(source.find("__attribute__((section(\".jq_version\"), used, aligned(4)))"), std::string::npos);

  rtl::VersionBlockFields expected;
  const std::uint16_t version[4] = {1, 2, 30000, 65535};
  std::copy(version, version + 4, expected.fileVersion);
  std::copy(version, version + 4, expected.productVersion);
  expected.fileType = rtl::VFT_DLL;
  expected.fileFlags = rtl::VS_FF_DEBUG;
  expected.strings = {{u"CompanyName", u"JQ"},
                      {u"FileDescription", rtl::U("运动控制")},
                      {u"Comments", u"a=b"},
                      {u"LegalTrademarks", u""}};
  bool sizeMatches = false;
  const std::string block = BlockOf(source, sizeMatches);
  EXPECT_TRUE(sizeMatches);
  EXPECT_EQ(block, rtl::BuildVersionBlock(expected));

  // Without type and flags: a program's block, no debug flag; a short
  // version is filled with zeros.
  ASSERT_EQ(RunGenerator({"--output", out, "--version", "4.0"}).exitCode, 0);
  rtl::VersionBlockFields plain;
  plain.fileVersion[0] = plain.productVersion[0] = 4;
  EXPECT_EQ(BlockOf(rtl_test::Bytes(dir.File("block.c")), sizeMatches), rtl::BuildVersionBlock(plain));
  EXPECT_TRUE(sizeMatches);
}

TEST(VersionGen, UnchangedOutputIsNotRewritten) {
  TempDir dir;
  const std::string out = dir.path() + "/block.c";
  const std::vector<std::string> args = {"--output", out, "--version", "3.1"};
  ASSERT_EQ(RunGenerator(args).exitCode, 0);
  // An old time stamp stays when the file is left alone.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, out.c_str(), old, 0), 0);
  const std::string before = rtl_test::Bytes(dir.File("block.c"));
  ASSERT_EQ(RunGenerator(args).exitCode, 0);
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(rtl_test::Bytes(dir.File("block.c")), before);

  ASSERT_EQ(RunGenerator({"--output", out, "--version", "3.2"}).exitCode, 0);
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
  EXPECT_NE(rtl_test::Bytes(dir.File("block.c")), before);
}

TEST(VersionGen, BadArgumentsAreRefusedAndWriteNothing) {
  TempDir dir;
  const std::string out = dir.path() + "/block.c";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--version", "1.0"}, "--output is required"},
      {{"--output"}, "--output needs a value"},
      {{"--output", out, "--version"}, "--version needs a value"},
      {{"--output", out, "--colour", "red"}, "unknown argument --colour"},
      {{"--output", out, "1.0"}, "unknown argument 1.0"},
      {{"--output", out, "--set", "Comments"}, "--set wants Key=Value, got Comments"},
      {{"--output", out, "--set", "=value"}, "--set wants Key=Value, got =value"},
      {{"--output", out, "--type", "exe"}, "--type wants app or dll, got exe"},
      {{"--output", out, "--type", "DLL"}, "--type wants app or dll, got DLL"},
      // Lengths in the block are 16-bit; a longer text would wrap them.
      {{"--output", out, "--set", "Comments=" + std::string(40000, 'x')},
       "the version block would exceed 65535 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome o = RunGenerator(c.args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.errors, std::string("jq_version_gen: ") + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(VersionGen, VersionTexts) {
  TempDir dir;
  const std::string out = dir.path() + "/block.c";
  struct Case {
    const char* text;
    std::uint16_t version[4];  // all ones: refused
  } cases[] = {
      {"7", {7, 0, 0, 0}},
      {"4.0", {4, 0, 0, 0}},
      {"1.2.3", {1, 2, 3, 0}},
      {"65535.0.0.1", {65535, 0, 0, 1}},
      {"010.2", {10, 2, 0, 0}},
      {"", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"1..2", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"1.2.", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {".1", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"1.2.3.4.5", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"65536", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"99999999999999999999", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"-1", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"+1", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {" 1", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"1.x", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"0x10", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    std::remove(out.c_str());
    const Outcome o = RunGenerator({"--output", out, "--version", c.text});
    const bool refused = c.version[0] == 0xFFFF && c.version[1] == 0xFFFF;
    if (refused) {
      EXPECT_EQ(o.exitCode, 2);
      EXPECT_EQ(o.errors, std::string("jq_version_gen: bad version \"") + c.text + "\"\n");
      EXPECT_FALSE(std::filesystem::exists(out));
      continue;
    }
    ASSERT_EQ(o.exitCode, 0) << o.errors;
    rtl::VersionBlockFields f;
    std::copy(c.version, c.version + 4, f.fileVersion);
    std::copy(c.version, c.version + 4, f.productVersion);
    bool sizeMatches = false;
    EXPECT_EQ(BlockOf(rtl_test::Bytes(dir.File("block.c")), sizeMatches), rtl::BuildVersionBlock(f));
  }
}

TEST(VersionGen, AFailedWriteSaysSoAndKeepsWhatWasThere) {
  TempDir dir;
  // A folder that does not exist.
  const std::string missing = dir.path() + "/no/such/block.c";
  Outcome o = RunGenerator({"--output", missing, "--version", "1.0"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.errors.rfind("jq_version_gen: ", 0), 0u) << o.errors;
  EXPECT_NE(o.errors.find(missing), std::string::npos) << o.errors;

  // A folder in the file's place, and a file made read-only, stay as they were.
  const std::string folder = dir.path() + "/folder.c";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  const std::string readOnly = dir.path() + "/read_only.c";
  rtl_test::PlaceFile(readOnly, "kept", rtl_test::FileKind::ReadOnly);
  for (const std::string& path : {folder, readOnly}) {
    SCOPED_TRACE(path);
    const std::string before = rtl_test::Snapshot(path);
    o = RunGenerator({"--output", path, "--version", "1.0"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.errors.find(path), std::string::npos) << o.errors;
    EXPECT_EQ(rtl_test::Snapshot(path), before);
  }
  // Nothing left behind in the folder but what the test put there.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.c", "read_only.c"}));
}

}  // namespace
