// Files in the system's own terms: reading, replacing whole, telling two names of one
// file apart from two files, and folder names beyond ASCII.

#include <gtest/gtest.h>

#include <fstream>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>

#include "platform/files.h"
#include "platform/terminal.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder, gone with everything in it at the end.
class Folder
{
public:
    Folder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / (std::string("tarvin-platform-") + info->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / FilePath(name); }
    const fs::path& path() const { return path_; }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.insert(FilePathText(entry.path().filename()));
        return names;
    }

private:
    fs::path path_;
};

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything ReadOnlyFile gives, or "<refused>".
std::string ReadWhole(const fs::path& path)
{
    ReadOnlyFile file;
    if (!file.Open(path))
        return "<refused>";
    std::string text;
    char buffer[3]; // small, so a read never takes the whole file
    for (long long n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

} // namespace

TEST(Files, OnlyARegularFileIsOpenedForReading)
{
    Folder dir;
    Write(dir / "image.hex", ":00000001FF\r\n\x1a");
    Write(dir / "empty.hex", "");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(ReadWhole(dir / "image.hex"), ":00000001FF\r\n\x1a"); // bytes as they are, no text mode
    EXPECT_EQ(ReadWhole(dir / "empty.hex"), "");
    EXPECT_EQ(ReadWhole(dir / "folder"), "<refused>");
    EXPECT_EQ(ReadWhole(dir / "missing.hex"), "<refused>");
    EXPECT_EQ(ReadWhole(fs::path()), "<refused>");

    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(dir / "image.hex"));
    file.Close();
    EXPECT_FALSE(file.IsOpened());
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), -1);
}

TEST(Files, SameFileKnowsOneFileByAnyOfItsNames)
{
    Folder dir;
    Write(dir / "a.hex", "same bytes");
    Write(dir / "b.hex", "same bytes");
    fs::create_directory(dir / "sub");
    const struct
    {
        fs::path first, second;
        bool same;
    } cases[] = {
        {dir / "a.hex", dir / "a.hex", true},        {dir / "a.hex", dir / "sub" / ".." / "a.hex", true},
        {dir / "a.hex", dir / "b.hex", false}, // equal contents are not one file
        {dir / "a.hex", dir / "missing.hex", false}, {dir / "missing.hex", dir / "missing.hex", false},
        {dir / "a.hex", dir / "sub", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.string() + " / " + c.second.string());
        EXPECT_EQ(SameFile(c.first, c.second), c.same);
    }
#ifndef _WIN32
    fs::create_hard_link(dir / "a.hex", dir / "hard.hex");
    fs::create_symlink(dir / "a.hex", dir / "soft.hex");
    EXPECT_TRUE(SameFile(dir / "a.hex", dir / "hard.hex"));
    EXPECT_TRUE(SameFile(dir / "soft.hex", dir / "hard.hex"));
#endif
}

TEST(Files, ReplaceWritesTheFileWholeAndLeavesNothingElse)
{
    Folder dir;
    const fs::path out = dir / "out.syx";
    ASSERT_EQ(ReplaceWholeFile(out, Bytes("first")).reason, ReplaceFailure::NONE);
    EXPECT_EQ(Read(out), "first");
#ifndef _WIN32
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    const fs::perms before = fs::status(out).permissions();
    ASSERT_EQ(ReplaceWholeFile(out, Bytes("second, longer")).reason, ReplaceFailure::NONE);
    EXPECT_EQ(Read(out), "second, longer");
    EXPECT_EQ(fs::status(out).permissions(), before);
    ASSERT_EQ(ReplaceWholeFile(out, {}).reason, ReplaceFailure::NONE);
    EXPECT_EQ(Read(out), "");
    EXPECT_EQ(dir.Names(), std::set<std::string>{"out.syx"});
}

#ifndef _WIN32
TEST(Files, ReplaceThroughALinkKeepsTheLink)
{
    Folder dir;
    fs::create_directory(dir / "real");
    Write(dir / "real" / "out.syx", "old");
    fs::create_symlink(fs::path("real") / "out.syx", dir / "link.syx");
    ASSERT_EQ(ReplaceWholeFile(dir / "link.syx", Bytes("new")).reason, ReplaceFailure::NONE);
    EXPECT_TRUE(fs::is_symlink(dir / "link.syx"));
    EXPECT_EQ(Read(dir / "real" / "out.syx"), "new");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"link.syx", "real"}));
}
#endif

TEST(Files, ReplaceRefusesAndLeavesEverythingAsItWas)
{
    Folder dir;
    fs::create_directory(dir / "folder");
    const struct
    {
        const char* name;
        fs::path path;
        ReplaceFailure::Reason reason;
        std::string why; // empty: the system's words, whatever they are
    } cases[] = {
        {"a folder", dir / "folder", ReplaceFailure::NOT_REGULAR, "a folder"},
        {"a missing folder", dir / "missing" / "out.syx", ReplaceFailure::CANNOT_WRITE_IN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<std::string> before = dir.Names();
        const ReplaceFailure failure = ReplaceWholeFile(c.path, Bytes("messages"));
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_FALSE(failure.why.empty());
        if (!c.why.empty())
            EXPECT_EQ(failure.why, c.why);
        EXPECT_EQ(dir.Names(), before);
    }
#ifndef _WIN32
    fs::create_symlink("nowhere", dir / "dangling.syx");
    const ReplaceFailure dangling = ReplaceWholeFile(dir / "dangling.syx", Bytes("messages"));
    EXPECT_EQ(dangling.reason, ReplaceFailure::CANNOT_WRITE);
    EXPECT_EQ(dangling.why, "a symbolic link to nothing");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
#endif
}

TEST(Files, AFolderNameBeyondAsciiWorksForEveryCall)
{
    Folder dir;
    const std::string utf8 = "Fi\xcc\x88rmware \xe2\x80\x94 \xc3\xbc"; // a combining mark, a dash, a u-umlaut
    const fs::path folder = dir / utf8;
    fs::create_directory(folder);
    EXPECT_EQ(FilePathText(folder.filename()), utf8);
    const fs::path file = FilePath(FilePathText(folder)) / "Tarvin.hex";
    ASSERT_EQ(ReplaceWholeFile(file, Bytes(":00000001FF\n")).reason, ReplaceFailure::NONE);
    EXPECT_EQ(ReadWhole(file), ":00000001FF\n");
    EXPECT_TRUE(SameFile(file, folder / "Tarvin.hex"));
}

#ifndef _WIN32
TEST(Files, PathTextIsTheFileSystemsBytesUndecoded)
{
    // Not UTF-8 (Latin-1 "é"): a locale-free round trip keeps it.
    const std::string bytes = "caf\xe9/image.hex";
    EXPECT_EQ(FilePath(bytes).native(), bytes);
    EXPECT_EQ(FilePathText(FilePath(bytes)), bytes);
}
#else
TEST(Files, TextThatIsNotUtf8NamesNoFile)
{
    // Nothing thrown out of a load or an export: a path that opens nothing.
    EXPECT_TRUE(FilePath("caf\xe9/image.hex").empty());
    EXPECT_FALSE(ReadOnlyFile().Open(FilePath("\xFF\xFE.hex")));
}
#endif

TEST(Files, ExecutablePathIsThisProgram)
{
    const fs::path self = ExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(self));
    EXPECT_EQ(self.stem(), "platform_tests");
}

// Sets an environment variable (or removes it, for nullptr) for one scope.
class EnvSetting
{
public:
    EnvSetting(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        Set(value);
    }
    ~EnvSetting() { Set(saved_ ? saved_->c_str() : nullptr); }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    void Set(const char* value)
    {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value ? value : "");
#else
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
#endif
    }
    std::string name_;
    std::optional<std::string> saved_;
};

// The shipped file comes first and is taken whenever anything is there, even what cannot be
// read; the user's own only when nothing is.
TEST(Files, StartUpLooksBesideTheProgramThenInTheUsersFolder)
{
    Folder dir;
    const fs::path shipped = dir / "program" / "Firmware" / "Tarvin.hex";
    const fs::path user_data = dir / "user data";
    const fs::path own = user_data / "tarvin-updater" / "Firmware" / "Tarvin.hex";
    EXPECT_EQ(StartUpFirmwareFiles(shipped, user_data), (std::vector<fs::path>{shipped, own}));
    // In the system's own separators, as the window shows the file's name after the last one.
    EXPECT_EQ(FilePathText(StartUpFirmwareFiles(shipped, user_data).back()), FilePathText(own));
    EXPECT_EQ(StartUpFirmwareFiles(shipped, {}), std::vector<fs::path>{shipped});

    enum Put
    {
        NOTHING,
        FILE,
        FOLDER
    };
    const struct
    {
        const char* name;
        Put at_shipped;
        Put at_own;
        fs::path found;
    } cases[] = {
        {"neither", NOTHING, NOTHING, {}},
        {"the shipped one alone", FILE, NOTHING, shipped},
        {"both: the shipped one", FILE, FILE, shipped},
        {"the user's own alone", NOTHING, FILE, own},
        {"a folder in the shipped one's place", FOLDER, FILE, shipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : {shipped, own}) {
            fs::remove_all(file);
            fs::create_directories(file.parent_path());
        }
        for (const auto& [put, file] : {std::pair{c.at_shipped, shipped}, std::pair{c.at_own, own}}) {
            if (put == FILE)
                Write(file, ":00000001FF\n");
            else if (put == FOLDER)
                fs::create_directory(file);
        }
        EXPECT_EQ(FirstPresentFile(StartUpFirmwareFiles(shipped, user_data)), c.found);
    }
}

TEST(Files, UserDataFolderIsTheSystemsOwn)
{
    Folder dir;
    const std::string folder = FilePathText(dir.path());
#if defined(_WIN32)
    {
        EnvSetting local("LOCALAPPDATA", folder.c_str());
        EXPECT_EQ(UserDataFolder(), dir.path());
    }
    // Without the variable, the system's own record of it.
    EnvSetting none("LOCALAPPDATA", nullptr);
    EXPECT_TRUE(UserDataFolder().is_absolute()) << FilePathText(UserDataFolder());
#else
    const std::string home = folder + "/home";
    const struct
    {
        const char* name;
        const char* xdg_data_home; // nullptr: not set
        const char* home;
        std::string folder;
    } cases[] = {
#if defined(__APPLE__)
        {"home", nullptr, home.c_str(), home + "/Library/Application Support"},
        {"XDG_DATA_HOME means nothing here", "/elsewhere", home.c_str(),
         home + "/Library/Application Support"},
#else
        {"XDG_DATA_HOME", "/elsewhere/data", home.c_str(), "/elsewhere/data"},
        {"unset: under home", nullptr, home.c_str(), home + "/.local/share"},
        {"empty: under home", "", home.c_str(), home + "/.local/share"},
        {"relative: ignored", "data", home.c_str(), home + "/.local/share"},
        {"XDG_DATA_HOME without a home", "/elsewhere/data", nullptr, "/elsewhere/data"},
#endif
        {"no home", nullptr, nullptr, ""},
        {"a relative home", nullptr, "home", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvSetting data("XDG_DATA_HOME", c.xdg_data_home);
        EnvSetting user("HOME", c.home);
        EXPECT_EQ(UserDataFolder(), fs::path(c.folder));
    }
#endif
}

TEST(Terminal, AFileIsNoTerminal)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(CanRewriteLines(file));
    EXPECT_EQ(TerminalColumns(file), 0);
    std::fclose(file);
}
