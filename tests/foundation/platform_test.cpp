/*
 * Tests the platform layer against the real system: files in a temporary folder, environment
 * variables, the current folder, child processes and processor masks. The code under test leaves
 * its results in process-wide state such as the listing tables, profileDir and displayModes, so a
 * test calls a function and then reads those globals. That state outlives a test, so fixtures
 * reset it before or after each one, while guard objects put the environment and current folder
 * back. Checks that give up root, may block or change the processor mask run in a forked child,
 * which reports back through its exit status alone.
 */
#include "foundation/platform.h"
#include "foundation/debug_console.h"
#include "foundation/profile_lock.h"
#include "foundation/safe_file.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    void Set(const char* name, const std::string& value)
    {
        // The old value has to be recorded before setenv replaces it. A name may be set several
        // times in one test; each call adds its own record.
        Remember(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Remember(name);
        unsetenv(name);
    }
    ~EnvGuard()
    {
        // Newest record first, so that for a name set twice the oldest record is applied last.
        // With HOME at A, then set to B and C, the records are A and B: the loop puts back B, then
        // A.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved { std::string name; bool had; std::string value; };
    void Remember(const char* name)
    {
        const char* old = getenv(name);
        // The flag tells an unset variable from one set to an empty string, which must be restored
        // differently. The text is copied because the pointer from getenv may not survive a later
        // setenv.
        saved.push_back({name, old != nullptr, old ? old : ""});
    }
    std::vector<Saved> saved;
};

// Enters a folder for one test and goes back.
class CwdGuard {
public:
    explicit CwdGuard(const std::string& folder)
    {
        char buffer[4096];
        // If getcwd fails, old stays empty and the chdir in the destructor fails too, so the test
        // reports it instead of quietly staying in the wrong folder.
        old = getcwd(buffer, sizeof buffer) ? buffer : "";
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    // Runs at the end of the enclosing scope, so a block around the guard decides how long the
    // folder stays entered. A guard declared after a TempDir leaves the folder before that TempDir
    // is destroyed.
    ~CwdGuard() { EXPECT_EQ(chdir(old.c_str()), 0); }

private:
    std::string old;
};

// Returns the permission bits with setuid, setgid and sticky, or -1 when stat fails. No real mode
// equals -1, so a missing path fails a comparison with an expected mode.
int ModeBits(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return (int)(st.st_mode & 07777);
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

// Trusts count and not the empty name that ends the list; the tests check that ending separately.
std::vector<std::string> Names(const DirectoryList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i)
        out.push_back(list.names[i]);
    return out;
}

std::vector<std::string> Names(const ShortDirectoryList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i)
        out.push_back(list.names[i]);
    return out;
}

} // namespace

// ============================================================================
// Directory listings
// ============================================================================

class DirectoryListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the fill, so that the marks are still in the tables when a
        // listing runs.
        ResetPlatformState();
        // Leftovers that a listing must overwrite or end with its empty name.
        memset(directoryLists, 'x', sizeof directoryLists);
        memset(shortDirectoryLists, 'x', sizeof shortDirectoryLists);
    }
    void TearDown() override { ResetPlatformState(); }
    // A failed ASSERT in a helper returns only from the helper. The test goes on and fails later
    // at its own checks.
    void MakeDir(const std::string& name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0) << name; }
    TempDir dir;
};

TEST_F(DirectoryListing, FilesMatchPatternSortedInByteOrder)
{
    for (const char* name : {"b.wis", "B.wis", "a.wis", "A.wis", "file10.wis", "file2.wis", ".hidden.wis",
                             "notes.txt", "wis", "x.wisx"})
        dir.write(name, "1");
    MakeDir("folder.wis"); // a directory matching the pattern is not a file
    ASSERT_EQ(symlink("a.wis", dir.file("link.wis").c_str()), 0);

    // The second argument picks the table and the third picks what is listed: 0 for files, 1 for
    // directories.
    const int count = ZDListFiles((dir.path() + "/*.wis").c_str(), 0, 0);
    // Bytes decide the order: '.' (0x2E) comes before 'A' (0x41), which comes before 'a' (0x61),
    // and "file10" before "file2" because '1' is less than '2'. The link is listed because it
    // leads to a regular file. "wis" and "x.wisx" show that the pattern has to match the whole
    // name.
    const std::vector<std::string> expected = {".hidden.wis", "A.wis", "B.wis", "a.wis", "b.wis",
                                               "file10.wis", "file2.wis", "link.wis"};
    EXPECT_EQ(count, (int)expected.size());
    EXPECT_EQ(Names(directoryLists[0]), expected);
    // SetUp filled the table with 'x', so a zero here can only come from the listing itself.
    EXPECT_EQ(directoryLists[0].names[count][0], 0) << "an empty name ends the list";

    // The short table, another list index, the same result.
    EXPECT_EQ(ListFiles((dir.path() + "/*.wis").c_str(), 2, 0), (int)expected.size());
    EXPECT_EQ(Names(shortDirectoryLists[2]), expected);
    EXPECT_EQ(shortDirectoryLists[2].names[count][0], 0);
}

TEST_F(DirectoryListing, DirectoriesLeaveOutDotNamesAndFiles)
{
    for (const char* name : {"beta", "Alpha", ".git", "..hidden", "zeta"})
        MakeDir(name);
    dir.write("file", "1");
    ASSERT_EQ(symlink("beta", dir.file("linked").c_str()), 0); // a link to a folder is a folder

    // Four of the seven entries remain: the two dot names and the plain file drop out. "Alpha"
    // sorts first because capitals precede small letters in byte order.
    EXPECT_EQ(ZDListFiles((dir.path() + "/*").c_str(), 1, 1), 4);
    EXPECT_EQ(Names(directoryLists[1]), (std::vector<std::string>{"Alpha", "beta", "linked", "zeta"}));
    EXPECT_EQ(directoryLists[1].names[4][0], 0);
}

TEST_F(DirectoryListing, NamesTooLongForTheirSlotAreSkipped)
{
    // Linux names reach 255 bytes; the slots hold 63 and 127 characters.
    const std::string fitsShort = std::string(SHORT_DIRECTORY_NAME_SIZE - 5, 's') + ".dat";      // 63
    // One character more than fits, because the slot also needs its terminating zero: 60 + 4 = 64
    // characters would take 65 bytes of a 64-byte slot.
    const std::string overShort = std::string(SHORT_DIRECTORY_NAME_SIZE - 4, 't') + ".dat";      // 64
    const std::string fitsLong = std::string(DIRECTORY_NAME_SIZE - 5, 'l') + ".dat";             // 127
    const std::string overLong = std::string(DIRECTORY_NAME_SIZE - 4, 'm') + ".dat";             // 128
    const std::string maximal = std::string(251, 'z') + ".dat";                                  // 255
    for (const std::string& name : {fitsShort, overShort, fitsLong, overLong, maximal})
        dir.write(name, "1");
    dir.write("a.dat", "1");
    const std::string pattern = dir.path() + "/*.dat";

    // A name that does not fit is left out whole, not cut short, since a cut name would point to
    // no file. Only "a.dat" and the 63-character name remain.
    EXPECT_EQ(ListFiles(pattern.c_str(), 0, 0), 2);
    EXPECT_EQ(Names(shortDirectoryLists[0]), (std::vector<std::string>{"a.dat", fitsShort}));

    // The wider slots also take the 64- and 127-character names. Those with 128 and 255 characters
    // are still left out.
    EXPECT_EQ(ZDListFiles(pattern.c_str(), 0, 0), 4);
    EXPECT_EQ(Names(directoryLists[0]), (std::vector<std::string>{"a.dat", fitsLong, fitsShort, overShort}));
}

TEST_F(DirectoryListing, KeepsAtMost1024Names)
{
    const int total = 1500;
    for (int i = 0; i < total; ++i)
        dir.write("f" + std::to_string(i) + ".wis", "");
    // The return value is the number of names kept, not the 1500 that matched.
    EXPECT_EQ(ListFiles((dir.path() + "/*.wis").c_str(), 0, 0), DIRECTORY_LIST_CAPACITY);

    const ShortDirectoryList& list = shortDirectoryLists[0];
    ASSERT_EQ(list.count, DIRECTORY_LIST_CAPACITY);
    std::set<std::string> seen;
    // Which 1024 of the 1500 names are kept is left open. The loop requires only that each kept
    // name exists, appears once and sorts strictly after the one before it.
    for (int i = 0; i < list.count; ++i) {
        ASSERT_TRUE(Exists(dir.file(list.names[i]))) << list.names[i];
        ASSERT_TRUE(seen.insert(list.names[i]).second) << "duplicate " << list.names[i];
        if (i > 0) {
            ASSERT_LT(strcmp(list.names[i - 1], list.names[i]), 0) << i;
        }
    }
}

TEST_F(DirectoryListing, RelativePatternMissingFolderAndBadIndex)
{
    dir.write("one.png", "");
    dir.write("two.png", "");
    {
        // The inner block ends the guard early, so the calls after it run from the original folder
        // again.
        CwdGuard cwd(dir.path());
        EXPECT_EQ(ListFiles("*.png", 0, 0), 2);
        EXPECT_EQ(Names(shortDirectoryLists[0]), (std::vector<std::string>{"one.png", "two.png"}));
    }
    // Table 0 still holds the two names from the call above, so the zero count and empty first
    // name show that a missing folder clears the table instead of leaving the old list.
    EXPECT_EQ(ListFiles((dir.path() + "/missing/*.png").c_str(), 0, 0), 0);
    EXPECT_EQ(shortDirectoryLists[0].count, 0);
    EXPECT_EQ(shortDirectoryLists[0].names[0][0], 0);

    // A table index out of range gives -1, which a caller can tell from 0 for nothing found.
    // DIRECTORY_LIST_COUNT itself is the first index past the end.
    EXPECT_EQ(ZDListFiles((dir.path() + "/*.png").c_str(), -1, 0), -1);
    EXPECT_EQ(ZDListFiles((dir.path() + "/*.png").c_str(), DIRECTORY_LIST_COUNT, 0), -1);
    // A path ending in a slash has an empty pattern, which matches no name.
    EXPECT_EQ(ListFiles((dir.path() + "/").c_str(), 0, 0), 0);
}

// ============================================================================
// Screenshot file
// ============================================================================

TEST(Screenshot, TgaHeaderSizeAndBgrBottomUpRows)
{
    const int side = SCREENSHOT_SIZE;
    std::vector<uint8_t> rgba((size_t)side * side * 4);
    // Pixel (x, row) as read from GL, row 0 at the bottom.
    auto pixel = [](int x, int row, int channel) -> uint8_t {
        // Each channel follows its own formula, so swapped channels, mirrored columns or flipped
        // rows change the bytes. The sums wrap at 256: red at x 100, row 0 is 700, stored as 188.
        switch (channel) {
        case 0: return (uint8_t)(x * 7 + row);       // red
        case 1: return (uint8_t)(row * 3 + 1);       // green
        case 2: return (uint8_t)(x ^ row);           // blue
        default: return 0x5A;                        // alpha, dropped
        }
    };
    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[((size_t)row * side + x) * 4 + c] = pixel(x, row, c);

    TempDir dir;
    const std::string path = dir.file(SCREENSHOT_FILE_NAME);
    ASSERT_EQ(WriteTgaImage(path.c_str(), rgba.data(), side, side), 1);
    const std::string file = ReadWholeFile(path);
    // An 18-byte header plus 512 * 512 pixels of 3 bytes: 18 + 786432 = 786450.
    ASSERT_EQ(file.size(), 786450u);
    ASSERT_EQ((int)file.size(), SCREENSHOT_FILE_SIZE);

    // Type 2 is uncompressed true colour. The sizes are little-endian, so the bytes 0x00, 0x02
    // mean 512. Then come 24 bits per pixel and a zero descriptor, which puts the first row at the
    // bottom, the order in which GL delivers rows.
    const uint8_t header[TGA_HEADER_SIZE] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x02, 24, 0};
    for (int i = 0; i < TGA_HEADER_SIZE; ++i)
        EXPECT_EQ((uint8_t)file[i], header[i]) << "header byte " << i;

    for (int row = 0; row < side; ++row)
        for (int x = 0; x < side; ++x) {
            // Rows follow each other without padding: pixel (0, 1) starts at 18 + 512 * 3 = 1554.
            // The three bytes there are blue, green, red.
            const size_t at = TGA_HEADER_SIZE + ((size_t)row * side + x) * 3;
            ASSERT_EQ((uint8_t)file[at + 0], pixel(x, row, 2)) << x << "," << row;
            ASSERT_EQ((uint8_t)file[at + 1], pixel(x, row, 1)) << x << "," << row;
            ASSERT_EQ((uint8_t)file[at + 2], pixel(x, row, 0)) << x << "," << row;
        }

    // A second shot replaces the first.
    std::fill(rgba.begin(), rgba.end(), 0);
    // The whole file is compared afterwards, so old pixels or bytes left behind at the end would
    // show up.
    ASSERT_EQ(WriteTgaImage(path.c_str(), rgba.data(), side, side), 1);
    EXPECT_EQ(ReadWholeFile(path), file.substr(0, TGA_HEADER_SIZE) + std::string((size_t)side * side * 3, '\0'));
}

TEST(Screenshot, FailuresWriteNothing)
{
    TempDir dir;
    const uint8_t pixels[4] = {1, 2, 3, 4};
    // The writer does not create missing folders; it reports 0.
    EXPECT_EQ(WriteTgaImage(dir.file("missing/shot.tga").c_str(), pixels, 1, 1), 0);
    // Null pixels and a zero width are refused before the file is created, as the check on
    // "shot.tga" below shows.
    EXPECT_EQ(WriteTgaImage(dir.file("shot.tga").c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(WriteTgaImage(dir.file("shot.tga").c_str(), pixels, 0, 1), 0);
    EXPECT_FALSE(Exists(dir.file("shot.tga")));

    // Without a GL context there is nothing to read back.
    CwdGuard cwd(dir.path());
    EXPECT_EQ(SaveScreenshot(), 0);
    EXPECT_FALSE(Exists(dir.file(SCREENSHOT_FILE_NAME)));
}

// ============================================================================
// Per-user folder
// ============================================================================

class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME leads into the temporary folder, so the lookup does not touch the real user's
        // files. The two other variables are unset because a value inherited from the caller would
        // change which folder is found.
        home = dir.file("home");
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        env.Set("HOME", home);
        env.Unset("XDG_CONFIG_HOME");
        env.Unset("VELMORA_PROFILE_DIR");
    }
    void TearDown() override
    {
        // Runs before the members are destroyed. After that env puts the variables back, and dir
        // goes last because it was declared first.
        ResetProfileLock();
        ResetPlatformState();
    }
    void WriteUserDirs(const std::string& folder, const std::string& text)
    {
        // dir.write takes a name relative to the temporary folder, so that prefix and its slash
        // are cut off: with the folder at /tmp/t, "/tmp/t/home/.config" becomes "home/.config".
        // The argument must therefore lie under dir.
        dir.write(folder.substr(dir.path().size() + 1) + "/user-dirs.dirs", text);
    }
    TempDir dir;
    std::string home;
    EnvGuard env;
};

TEST_F(ProfileFolder, OverrideIsTheFolderItselfMadePrivate)
{
    const std::string wanted = dir.file("profiles/player one");
    // The trailing slash has to be gone from profileDir. Unlike the Documents case, no folder name
    // of the program's own is added to an override.
    env.Set("VELMORA_PROFILE_DIR", wanted + "/");
    EXPECT_EQ(FindProfileFolder(), 1);
    EXPECT_STREQ(profileDir, wanted.c_str());
    EXPECT_EQ(ModeBits(wanted), 0700);
    // The missing parent is created too, with the same private mode.
    EXPECT_EQ(ModeBits(dir.file("profiles")), 0700);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(startDir, cwd);
    EXPECT_FALSE(Exists(home + "/Documents")) << "the home folder is left alone";

    // An existing folder keeps its mode.
    ASSERT_EQ(chmod(wanted.c_str(), 0750), 0);
    // The lookup may be repeated in one process. It sets a mode only on folders it creates, so a
    // mode chosen by the user stays.
    EXPECT_EQ(FindProfileFolder(), 1);
    EXPECT_EQ(ModeBits(wanted), 0750);
}

TEST_F(ProfileFolder, RelativeOverrideIsMadeAbsolute)
{
    CwdGuard cwd(dir.path());
    env.Set("VELMORA_PROFILE_DIR", "rel");
    EXPECT_EQ(FindProfileFolder(), 1);
    // No launch folder was remembered here, so the relative name is resolved against the current
    // folder, which is also startDir.
    EXPECT_EQ(std::string(profileDir), std::string(startDir) + "/rel");
    EXPECT_EQ(ModeBits(dir.file("rel")), 0700);
}

TEST_F(ProfileFolder, ARelativeOverrideIsTakenFromWhereTheProgramStarted)
{
    // The program enters its data folder before it looks for the per-user
    // folder; a relative name still means the folder it was started from.
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0700), 0);
    {
        CwdGuard launch(dir.path());
        // Must be called before the program changes folder, because it records the folder that is
        // current at that moment.
        RememberLaunchFolder();
    }
    CwdGuard data(dir.file("data"));
    env.Set("VELMORA_PROFILE_DIR", "rel");
    EXPECT_EQ(FindProfileFolder(), 1);
    EXPECT_STREQ(profileDir, dir.file("rel").c_str());
    // startDir is the folder current during the lookup, while launchDir is the one remembered
    // earlier. Only the second is used to resolve the relative override.
    EXPECT_STREQ(startDir, dir.file("data").c_str());
    EXPECT_FALSE(Exists(dir.file("data/rel")));
    ResetPlatformState();
    // The reset also forgets the launch folder; otherwise a later test would resolve relative
    // names against this one's temporary folder.
    EXPECT_STREQ(launchDir, "");
}

TEST_F(ProfileFolder, DocumentsFolderFromUserDirsOrDefault)
{
    struct Case {
        const char* name;
        const char* userDirs;      // nullptr: no file
        bool inXdgConfigHome;      // the file under $XDG_CONFIG_HOME instead of ~/.config
        std::string expected;      // under the temporary folder
    };
    // In short: $HOME is expanded, an absolute path is taken as it is, and a backslash before a
    // quote is removed. A relative path, or one that names the home folder itself, falls back to
    // Documents under HOME.
    const Case cases[] = {
        {"no file", nullptr, false, "home/Documents/Velmora"},
        {"home form", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n", false,
         "home/My Docs/Velmora"},
        {"absolute form", "XDG_DOCUMENTS_DIR=\"@/elsewhere/docs\"\n", false, "elsewhere/docs/Velmora"},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\"\n", false, "home/a\"b/Velmora"},
        {"disabled (home itself)", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", false, "home/Documents/Velmora"},
        {"relative is ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", false, "home/Documents/Velmora"},
        {"config home", "XDG_DOCUMENTS_DIR=\"$HOME/Cfg\"\n", true, "home/Cfg/Velmora"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case.
        const std::string base = dir.file("case" + std::to_string(n++)) + "/";
        const std::string caseHome = base + "home";
        const std::string config = base + "config";
        std::filesystem::create_directories(caseHome);
        std::filesystem::create_directories(config);
        env.Set("HOME", caseHome);
        // Both folders exist in each case, so only the variable decides where the file is looked
        // for. It must be unset again or the value from an earlier case would carry over.
        if (c.inXdgConfigHome)
            env.Set("XDG_CONFIG_HOME", config);
        else
            env.Unset("XDG_CONFIG_HOME");
        if (c.userDirs) {
            std::string text = c.userDirs;
            const size_t at = text.find('@');
            // Puts the case's folder in place of '@', without its trailing slash: with base
            // "/tmp/t/case2/", "@/elsewhere/docs" becomes "/tmp/t/case2/elsewhere/docs".
            if (at != std::string::npos)
                text.replace(at, 1, base.substr(0, base.size() - 1));
            WriteUserDirs(c.inXdgConfigHome ? config : caseHome + "/.config", text);
        }
        // State is not reset between cases, so each lookup has to replace the result of the one
        // before.
        EXPECT_EQ(FindProfileFolder(), 1);
        const std::string expected = base + c.expected;
        EXPECT_STREQ(profileDir, expected.c_str());
        EXPECT_EQ(ModeBits(expected), 0700);
    }
}

TEST_F(ProfileFolder, WithoutAUsableFolderNothingIsWrittenIntoTheStartFolder)
{
    // The start folder is the game's data folder: settings are still looked
    // for there, but no save may land in it.
    CwdGuard cwd(dir.path());
    // A regular file standing where a parent folder is needed makes it impossible to create the
    // folder, even for root.
    dir.write("plainfile", "x");
    env.Set("VELMORA_PROFILE_DIR", dir.file("plainfile/sub"));
    EXPECT_EQ(FindProfileFolder(), 0);
    EXPECT_STREQ(profileDir, startDir);
    const std::string config = std::string(profileDir) + "/config.txt";
    // The start folder is writable here, so the 0 comes from the save mode and the failed lookup,
    // not from the file system.
    EXPECT_EQ(ZDSaveFile(config.c_str(), "x", 1, SAVE_MODE_PRIVATE), 0);
    EXPECT_FALSE(Exists(config));
    // A file of the data folder's own (a city the editor writes) is not a
    // per-user file and is still saved.
    ASSERT_EQ(mkdir(dir.file("map").c_str(), 0700), 0);
    EXPECT_EQ(ZDSaveFile("map/city2.wkc", "x", 1, SAVE_MODE_SHARED), 1);

    // A name of PATH_TEXT_SIZE characters cannot fit a path buffer of that size. The lookup must
    // fail as a whole rather than use a shortened path.
    env.Set("VELMORA_PROFILE_DIR", dir.file(std::string(PATH_TEXT_SIZE, 'p')));
    EXPECT_EQ(FindProfileFolder(), 0);
    EXPECT_STREQ(profileDir, startDir);
    EXPECT_EQ(ZDSaveFile(config.c_str(), "x", 1, SAVE_MODE_PRIVATE), 0);

    // A usable folder opens the saves again.
    env.Set("VELMORA_PROFILE_DIR", dir.file("fine"));
    EXPECT_EQ(FindProfileFolder(), 1);
    const std::string fine = dir.file("fine/config.txt");
    EXPECT_EQ(ZDSaveFile(fine.c_str(), "x", 1, SAVE_MODE_PRIVATE), 1);
    // The path refused above is now accepted although it lies outside the new folder. The refusal
    // depends on how the last lookup ended, not on where the file is.
    EXPECT_EQ(ZDSaveFile(config.c_str(), "x", 1, SAVE_MODE_PRIVATE), 1);
}

TEST_F(ProfileFolder, AFolderThatCannotBeUsedIsToldInTheLog)
{
    // With the console running, the line goes to the log (not only stderr)
    // and says why and that nothing is saved.
    const std::string logPath = dir.file("profile.log");
    // The log name and the stderr switch are set after the reset and before the start, so that the
    // console begins with them.
    vl_debug_reset();
    vl_debug_log_name = logPath.c_str();
    vl_debug_to_stderr = 0;
    vl_debug_console_start();
    dir.write("plainfile", "x");
    const std::string folder = dir.file("plainfile/sub");
    env.Set("VELMORA_PROFILE_DIR", folder);
    EXPECT_EQ(FindProfileFolder(), 0);
    const std::string expected = "No usable per-user folder (" + folder + ": " + std::strerror(ENOTDIR) +
                                 "); settings, rules and the roster are not saved this run";
    EXPECT_EQ(std::string(profileFolderNote), expected);
    const std::string config = std::string(startDir) + "/config.txt";
    EXPECT_EQ(ZDSaveFile(config.c_str(), "x", 1, SAVE_MODE_PRIVATE), 0);
    env.Set("VELMORA_PROFILE_DIR", dir.file("fine"));
    EXPECT_EQ(FindProfileFolder(), 1);
    // A successful lookup clears the note, so a non-empty note describes the latest lookup only.
    EXPECT_STREQ(profileFolderNote, "");
    // The console is stopped before its log is read, so the file is not examined while lines may
    // still be added.
    vl_debug_console_stop(0);
    vl_debug_reset();
    const std::string log = ReadWholeFile(logPath);
    // The search starts at the "] " that closes the line's prefix and runs through the line
    // ending. It proves a complete line without depending on what the prefix contains.
    EXPECT_NE(log.find("] " + expected + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Not saved: " + config + " (there is no usable per-user folder)\r\n"), std::string::npos)
        << log;
}

// Permission bits do not stop root: these checks run in a child that has
// become an ordinary user when the test runs as root. Returns the child's
// exit status.
template <typename Body>
int AsOrdinaryUser(Body body)
{
    // Empties the stdio buffers first; otherwise the child would get a copy of pending output and
    // might write it a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. Status 2 means that the change of user failed, so bodies should use other
        // numbers.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // _exit ends the child here. Returning would run the rest of the test in a second process,
        // including the removal of the temporary folder that the parent still uses.
        _exit(body());
    }
    int status = -1;
    // A child ended by a signal has no exit status and gives -1, which matches no status a body
    // returns.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ProfileFolder, AnUnreadableFolderIsToldAsSuchAndNotWritten)
{
    // Files that cannot be read would be saved over with defaults.
    const std::string folder = dir.file("unreadable");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Write and enter, but no read. A child that gave up root is not the owner and falls under the
    // last digit, hence 0333; without root the child owns the folder and the first digit of 0300
    // applies.
    ASSERT_EQ(chmod(folder.c_str(), geteuid() == 0 ? 0333 : 0300), 0);
    // The child needs to pass through the temporary folder to reach the one under test, also when
    // it runs as another user.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    env.Set("VELMORA_PROFILE_DIR", folder);
    const int status = AsOrdinaryUser([&] {
        // The lookup still succeeds and names the folder; only the note and the refused save show
        // the trouble. Failed expectations in a child would not reach the parent, so each step has
        // its own status.
        if (FindProfileFolder() != 1 || std::string(profileDir) != folder)
            return 3;
        const std::string expected = "The per-user folder " + folder + " cannot be read (" + std::strerror(EACCES) +
                                     "): settings, rules and the roster are neither read nor saved this run";
        if (std::string(profileFolderNote) != expected)
            return 4;
        const std::string config = folder + "/config.txt";
        // The permission bits would allow creating this file, so the 0 is the program's own
        // refusal. access needs only the right to enter the folder, so it can confirm that no file
        // appeared.
        if (ZDSaveFile(config.c_str(), "x", 1, SAVE_MODE_PRIVATE) != 0 || access(config.c_str(), F_OK) == 0)
            return 5;
        return 0;
    });
    // Gives the owner full rights again before the temporary folder is cleaned up.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(status, 0);
}

TEST_F(ProfileFolder, AReadOnlyFolderIsUsedAndToldSo)
{
    // Permission bits do not stop root: the check runs in a child that has
    // become an ordinary user when the test runs as root.
    const std::string folder = dir.file("readonly");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const bool root = geteuid() == 0;
    // As root no change is needed: the folder belongs to root with mode 0755, so the child that
    // gives up root can read but not write it.
    if (!root) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    env.Set("VELMORA_PROFILE_DIR", folder);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // A read-only folder is still chosen, since existing settings can be read from it. Status
        // 3 means the wrong folder, 4 the wrong note.
        if (FindProfileFolder() != 1 || std::string(profileDir) != folder)
            _exit(3);
        const std::string expected = "The per-user folder " + folder +
                                     " is read-only: settings, rules and the local identity will not be saved";
        _exit(std::string(profileFolderNote) == expected ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(folder.c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProfileFolder, AFifoForTheUserDirsFileIsNotRead)
{
    std::filesystem::create_directories(home + "/.config");
    // Opening a FIFO for reading normally waits until some process opens it for writing, and here
    // none does.
    ASSERT_EQ(mkfifo((home + "/.config/user-dirs.dirs").c_str(), 0600), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);  // a blocking open ends the child, and fails the test
        // The FIFO counts as no file at all, so the default Documents folder is expected. If the
        // alarm fires instead, the child dies by a signal and WIFEXITED is false in the parent.
        _exit(FindProfileFolder() == 1 && std::string(profileDir) == home + "/Documents/Velmora" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ============================================================================
// Opening with the desktop
// ============================================================================

class OpenWithDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        bin = dir.file("bin");
        record = dir.file("argv.txt");
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        // A stand-in opener that records how it was started.
        dir.write("bin/xdg-open",
                  "#!/bin/sh\n"
                  "{ printf '%s\\n' \"$#\"; pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                      record + ".tmp'\n"
                  "mv '" + record + ".tmp' '" + record + "'\n");
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        const char* path = getenv("PATH");
        env.Set("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    }

    // The opener's record, waited for (bounded).
    std::string WaitForRecord()
    {
        // At most 1000 waits of 10 ms, about 10 seconds. The opener runs on its own, so its record
        // may appear well after OpenWithShell has returned.
        for (int i = 0; i < 1000 && !Exists(record); ++i)
            usleep(10 * 1000);
        std::string text = ReadWholeFile(record);
        // Removed so that the next call waits for a new record instead of reading this one again.
        unlink(record.c_str());
        return text;
    }

    TempDir dir;
    std::string bin;
    std::string record;
    EnvGuard env;
};

TEST_F(OpenWithDesktop, PathIsOneArgumentNeverShellText)
{
    const std::string d = dir.path();
    const std::string path = d + "/report; touch " + d + "/PWNED1 $(touch " + d + "/PWNED2) `touch " + d +
                             "/PWNED3` | touch " + d + "/PWNED4 & '\"*?.txt";
    EXPECT_GT(OpenWithShell(path.c_str()), 0);
    // The record holds the argument count, the opener's current folder and each argument in
    // brackets. One argument equal to the path shows that nothing was split or expanded, and "/"
    // shows that the opener does not run in the program's folder.
    EXPECT_EQ(WaitForRecord(), "1\n/\n[" + path + "]\n");
    // Each file would exist if a shell had run the part of the path that names it.
    for (const char* name : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"})
        EXPECT_FALSE(Exists(d + "/" + name)) << name;
}

TEST_F(OpenWithDesktop, RelativePathMadeAbsoluteAndUrlsPassedAsIs)
{
    {
        CwdGuard cwd(dir.path());
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // Relative, even one that looks like an option.
        EXPECT_GT(OpenWithShell("--help"), 0);
        // Once made absolute the argument begins with a slash, so the opener cannot take it for an
        // option.
        EXPECT_EQ(WaitForRecord(), std::string("1\n/\n[") + here + "/--help]\n");
    }
    const char* url = "https://example.invalid/page?a=1&b=$(x)";
    EXPECT_GT(OpenWithShell(url), 0);
    EXPECT_EQ(WaitForRecord(), std::string("1\n/\n[") + url + "]\n");
}

TEST_F(OpenWithDesktop, NothingStartedForEmptyPathOrMissingOpener)
{
    EXPECT_EQ(OpenWithShell(""), -1);
    EXPECT_EQ(OpenWithShell(nullptr), -1);
    // This folder does not exist, so no opener can be found. The -1 below means that the caller
    // learns of this directly.
    env.Set("PATH", dir.file("empty-bin"));
    EXPECT_EQ(OpenWithShell("/tmp/x.txt"), -1);
    usleep(50 * 1000);
    EXPECT_FALSE(Exists(record));
}

// ============================================================================
// Display modes, system report, timer, affinity
// ============================================================================

TEST(DisplayModes, OnePerWidthThenTheFixedMode)
{
    struct Mode { int w, h; };
    struct Case { std::vector<Mode> sdl; std::vector<Mode> expected; };
    // The fixed 1024 by 640 mode ends each list, even an empty one. In the last case the second
    // call changes the first entry's height to 0 and also adds an entry, which gives 800 by 0
    // twice.
    const Case cases[] = {
        {{{1920, 1080}, {1920, 1080}, {1600, 900}, {1280, 720}},
         {{1920, 1080}, {1600, 900}, {1280, 720}, {1024, 640}}},
        {{{1920, 1200}, {1920, 1080}}, {{1920, 1080}, {1024, 640}}}, // last height of a width wins
        {{}, {{1024, 640}}},
        {{{800, 600}, {800, 0}}, {{800, 0}, {800, 0}, {1024, 640}}}, // a zero height appends
    };
    for (const Case& c : cases) {
        // The calls belong in this order: clear, add each mode, then finish, which appends the
        // fixed mode.
        ClearDisplayModes();
        for (const Mode& m : c.sdl)
            AddDisplayMode(m.w, m.h);
        FinishDisplayModes();
        // Must stop the test on a mismatch, because the loop below uses the same index for
        // c.expected.
        ASSERT_EQ(displayModeCount, (int)c.expected.size());
        for (int i = 0; i < displayModeCount; ++i) {
            EXPECT_EQ(displayModes[i].width, c.expected[i].w) << i;
            EXPECT_EQ(displayModes[i].height, c.expected[i].h) << i;
            EXPECT_EQ(displayModes[i].bitsPerPixel, 32) << i;
        }
    }

    // More widths than the scan takes: the fixed mode still fits at the end.
    ClearDisplayModes();
    for (int w = 1; w <= 600; ++w)
        AddDisplayMode(w, 100);
    FinishDisplayModes();
    ASSERT_EQ(displayModeCount, DISPLAY_MODE_CAPACITY);
    // Widths 513 to 600 are dropped: 512 is the last one taken, in the slot before the fixed mode.
    EXPECT_EQ(displayModes[DISPLAY_MODE_CAPACITY - 2].width, 512);
    EXPECT_EQ(displayModes[DISPLAY_MODE_CAPACITY - 1].width, 1024);
    EXPECT_EQ(displayModes[DISPLAY_MODE_CAPACITY - 1].height, 640);

    // No video subsystem: SDL reports nothing, only the fixed mode is listed.
    EXPECT_EQ(ListDisplayModes(), 0);
    EXPECT_EQ(displayModeCount, 1);
    ClearDisplayModes();
}

TEST(SystemReport, TextLayout)
{
    char text[SYSTEM_INFO_TEXT_SIZE];
    BuildSystemInfoText(text, sizeof text, "Linux", "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6",
                        15987, 1);
    EXPECT_STREQ(text, "Linux 64-bit\n\n"
                       "GL_VENDOR: Mesa\nGL_RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)\n"
                       "GL_VERSION: 4.5 (Core Profile) Mesa 22.3.6\n\n"
                       "RAM: 15987 MB\nSSE2\n");

    // Null GL strings leave their lines in place but empty, and a last argument of 0 drops the
    // SSE2 line.
    BuildSystemInfoText(text, sizeof text, "Linux", nullptr, nullptr, nullptr, 512, 0);
    EXPECT_STREQ(text, "Linux 64-bit\n\nGL_VENDOR: \nGL_RENDERER: \nGL_VERSION: \n\nRAM: 512 MB\n");

    char small[20];
    memset(small, 'x', sizeof small);
    BuildSystemInfoText(small, sizeof small, "Linux", "Mesa", "r", "v", 1, 1);
    // The text is cut to 19 characters plus the terminating zero: 12 for the first line, 2 line
    // breaks and 5 of "GL_VENDOR". The 'x' fill would reveal a missing zero.
    EXPECT_STREQ(small, "Linux 64-bit\n\nGL_VE");

    // Without a GL context the GL lines are empty; the clipboard may fail.
    CopySystemInfoToClipboard();
    const std::string expectedStart = std::string(SDL_GetPlatform()) + " 64-bit\n\nGL_VENDOR: \n";
    // Only the start is compared, because the memory size further down depends on the machine.
    EXPECT_EQ(std::string(systemInfoText).substr(0, expectedStart.size()), expectedStart);
}

TEST(Timer, FrequencyAndMilliseconds)
{
    // A frequency of zero gives 0 instead of a division by zero. The others are 1000 divided by
    // the frequency, for example 1000 / 10000000 = 1e-4, and are compared exactly, without a
    // tolerance.
    EXPECT_EQ(ComputeMsPerTimerCount(0), 0.0);
    EXPECT_EQ(ComputeMsPerTimerCount(1000000000), 1e-6);
    EXPECT_EQ(ComputeMsPerTimerCount(10000000), 1e-4);

    InitTimerFrequency();
    EXPECT_EQ(timerFrequency, 1000000000);
    EXPECT_EQ(msPerTimerCount, 1e-6);

    struct Case { uint64_t nanoseconds; int expected; };
    // Fractions are cut off, not rounded: 5000999999 ns is 5000.999999 ms and gives 5000. The
    // result is the low 32 bits of the milliseconds, so from 2^31 ms on it reads as a negative
    // int.
    const Case cases[] = {
        {0, 0},
        {999999, 0},
        {5000999999ull, 5000},
        {4294967296ull, 4294},                       // past 32 bits of nanoseconds: no jump back
        {4294967296000000ull + 7000000ull, 7},       // 2^32 ms later the value wraps to 7
        {2147483648000000ull, (int)0x80000000u},     // differences are taken unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimerCountToMilliseconds(c.nanoseconds), c.expected) << c.nanoseconds;
    // An interval across the wrap stays right when subtracted unsigned: the later time gives 7,
    // the earlier one 4294967295, and 7 - 4294967295 is 8 modulo 2^32.
    EXPECT_EQ((uint32_t)TimerCountToMilliseconds(4294967296000000ull + 7000000ull) -
                  (uint32_t)TimerCountToMilliseconds(4294967295000000ull),
              8u);
}

TEST(Affinity, PinsOnlyWhenProcessorZeroIsAllowed)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    // The cases need processor 0 and a second one that this process may use, since a child cannot
    // be given a processor that is barred to it.
    if (!CPU_ISSET(0, &mask) || CPU_COUNT(&mask) < 2)
        GTEST_SKIP() << "needs processor 0 and one more";
    // The search ends because the check above guarantees a second allowed processor besides 0.
    int other = 1;
    while (!CPU_ISSET(other, &mask))
        ++other;

    // Each case runs in a child process so the test binary keeps its mask.
    auto runChild = [&](bool allowZero) {
        const pid_t pid = fork();
        if (pid == 0) {
            cpu_set_t start;
            CPU_ZERO(&start);
            CPU_SET(other, &start);
            if (allowZero)
                CPU_SET(0, &start);
            // Status 10 marks a failed preparation, apart from 1 and 2 for a wrong result with and
            // without processor 0.
            if (sched_setaffinity(0, sizeof start, &start) != 0)
                _exit(10);
            const int pinned = PinToFirstCpu();
            cpu_set_t after;
            CPU_ZERO(&after);
            sched_getaffinity(0, sizeof after, &after);
            if (allowZero)
                _exit(pinned == 1 && CPU_COUNT(&after) == 1 && CPU_ISSET(0, &after) ? 0 : 1);
            // Without processor 0 the call must report 0 and leave the mask exactly as it was, not
            // widen it or move the process elsewhere.
            _exit(pinned == 0 && CPU_EQUAL(&after, &start) ? 0 : 2);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(runChild(true), 0);
    EXPECT_EQ(runChild(false), 0);
}
