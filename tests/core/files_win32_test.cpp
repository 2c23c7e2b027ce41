// What the file-system layer does on Windows alone: paths in the ANSI code
// page, names compared as the file system compares them, attributes, files
// held open by other programs, links and devices.

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "double_byte_names.h"
#include "packing/compiler.h"
#include "platform/code_page.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "project/project_file.h"
#include "silent_log.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::doubleByteNames;
using ravelbox::test::IgnoreWarnings;
using ravelbox::test::SilentLog;
using ravelbox::test::slurp;
using ravelbox::test::TempDir;

namespace {

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(toWide(path).c_str()); }

// What the system says for an error code (Wine's words are not Windows's).
std::string systemText(DWORD code) {
    // FormatMessageW returns 0 when the system has no text for the code, so the trimmed length
    // stays 0 and the result is empty. The Reasons test takes an empty result to mean the system
    // has no words for that code.
    wchar_t text[512];
    // The system's text may end in a line break or spaces. These are trimmed from n before
    // converting, so the result can be compared directly with the reason a FileError carries.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 512,
                               nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    return toAnsi({text, n});
}

// The names in a folder, as Windows spells them.
std::vector<std::wstring> listing(const TempDir& dir) {
    // A folder that cannot be searched gives an empty list rather than an error.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((dir.root().wstring() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // "." and ".." are left out, so the size is the count of real entries. Several tests compare
    // it with 1 to show no temporary file was left, and WaitsForABriefHoldToEnd waits for it to
    // reach 2.
    do
        if (std::wstring_view(found.cFileName) != L"." && std::wstring_view(found.cFileName) != L"..")
            names.emplace_back(found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Returns the FileError that replaceFile throws. If the replace succeeds instead, the test is
// marked failed and an error with empty text is returned, so the caller's checks still run and
// fail against it.
FileError replaceFailure(const std::string& path, std::string_view text) {
    try {
        replaceFile(path, text);
    } catch (const FileError& e) {
        return e;
    }
    ADD_FAILURE() << path << " was replaced";
    return FileError("");
}

// The path the shell reads back from a file: URL.
std::string pathOfUrl(const std::string& url) {
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    // PathCreateFromUrlW writes the path and sets length to its character count. On failure a
    // marker text comes back that no real path equals, so the caller's comparison fails with a
    // readable value.
    if (FAILED(::PathCreateFromUrlW(toWide(url).c_str(), path, &length, 0))) return "(not a file URL)";
    return toAnsi({path, length});
}

// Names with letters outside ASCII that code page 1252 (Western Europe) holds.
class AnsiPaths : public ::testing::Test {
public:
    TempDir dir;
    // Converts a wide name to the bytes of the current ANSI code page. It throws when
    // toAnsiExactly returns nothing, meaning the name has no exact spelling there.
    std::string ansi(const std::wstring& name) {
        auto bytes = toAnsiExactly(name);
        if (!bytes) throw std::runtime_error("the code page cannot hold the name");
        return *bytes;
    }
    // Skipping every test of the fixture when the code page lacks these letters lets the test
    // bodies call ansi on such names without it throwing.
    void SetUp() override {
        if (!toAnsiExactly(L"\u00e9\u00fc\u00df\u00c9"))
            GTEST_SKIP() << "the ANSI code page " << ::GetACP() << " has no \u00e9, \u00fc, \u00df";
    }
};

TEST_F(AnsiPaths, AreTheCodePagesBytesAndNameTheFileWindowsShows) {
    // The exact bytes are only checked under code page 1252. The literal is split before "e"
    // because "\xdfe" would be read as a single hex escape.
    if (::GetACP() == 1252) {
        EXPECT_EQ(ansi(L"caf\u00e9 M\u00fcller Stra\u00dfe"),
                  "caf\xe9 M\xfcller Stra\xdf"
                  "e");
    }
    // Each name is written twice so that the second writeLines replaces an existing file. The
    // listing must then hold exactly the wide name, showing that the ANSI bytes named the file
    // Windows shows and that no temporary was left beside it.
    for (const std::wstring name : {L"caf\u00e9.dsc", L"M\u00fcller.rsc", L"Stra\u00dfe.dsr"}) {
        const std::string path = dir.path(ansi(name));
        writeLines(path, {"old"});
        writeLines(path, {"new", "lines"});
        EXPECT_EQ(listing(dir), std::vector<std::wstring>{name}) << "no stray temporary, no mangled name";
        EXPECT_EQ(readLines(path), (std::vector<std::string>{"new", "lines"}));
        EXPECT_TRUE(fileExists(path));
        // "new" and "lines" are 8 bytes, so 12 means each line ends in two bytes, a carriage
        // return and a line feed.
        EXPECT_EQ(measureFile(path)->size, 12u);
        // Removing the file by its wide name empties the folder, so the next name's listing check
        // sees only its own file.
        std::filesystem::remove(dir.root() / name);
    }
}

TEST_F(AnsiPaths, CompileSaveAndLoadAProjectOfThem) {
    const std::string folder = dir.path(ansi(L"Gr\u00fc\u00dfe"));
    ASSERT_TRUE(::CreateDirectoryW(toWide(folder).c_str(), nullptr));
    // a holds 2 bytes and b holds 1, so the compiled destination is "abc" and b begins at offset
    // 2.
    const std::string a = folder + "\\" + ansi(L"\u00e4.txt"), b = folder + "\\" + ansi(L"B\u00e9.txt");
    replaceFile(a, "ab");
    replaceFile(b, "c");
    Project project;
    project.addFiles({a, b});
    project.setDestination(folder + "\\" + ansi(L"R\u00e9sum\u00e9.dsr"));
    project.setScript(folder + "\\" + ansi(L"caf\u00e9.dsc"));
    project.setMapping(true);
    SilentLog log;
    ASSERT_EQ(compile(project, log), RunEnd::Succeeded);
    EXPECT_EQ(slurp(project.destination()), "abc");
    EXPECT_NE(readFile(project.script()).find(ansi(L"[R\u00e9sum\u00e9.dsr]")), std::string::npos);

    const std::string rsc = dir.path(ansi(L"projekt-\u00df.rsc"));
    saveProject(project, rsc);
    // The saved file is expected to hold the destination, a line "1", the script, then each file
    // in the order it was added.
    EXPECT_EQ(readFile(rsc), joinLines({project.destination(), "1", project.script(), a, b}));
    Project loaded;
    IgnoreWarnings warnings;
    // With LoadOffsets::Measure the loader measures the files again, so entry 1 (b) gets offset 2,
    // the size of a.
    loadProject(loaded, rsc, warnings, LoadOffsets::Measure);
    EXPECT_EQ(loaded.entries().at(1).offset, 2u);
}

TEST_F(AnsiPaths, AreOneFileWhateverTheirLetterCase) {
    const std::string lower = dir.path(ansi(L"caf\u00e9.dsr")), upper = dir.path(ansi(L"CAF\u00c9.DSR"));
    EXPECT_TRUE(sameFile(lower, upper));
    dir.write(ansi(L"caf\u00e9.dsr"), "x");
    EXPECT_TRUE(sameFile(lower, upper));
}

// The URL F1 opens the guide by: the shell reads it back into the same path.
TEST_F(AnsiPaths, MakeFileUrlsThatTheShellReadsBackIntoTheSamePath) {
    for (const std::string& path : {std::string("C:\\Program Files\\Ravelbox\\guide.html"),
                                    std::string("C:\\a\\100% #1.html"), dir.path(ansi(L"caf\u00e9\\guide.html"))}) {
        const std::string url = fileUrl(path);
        EXPECT_EQ(url.rfind("file:///C:/", 0), 0u) << url;
        EXPECT_EQ(url.find_first_of(" \\"), std::string::npos) << url;
        EXPECT_EQ(pathOfUrl(url), path) << url;
    }
}

// A "\" byte that is the second half of a letter stays a letter of the URL.
TEST(DoubleByteCodePage, FileUrlsReadBackIntoTheSamePath) {
    const auto* names = doubleByteNames();
    // doubleByteNames gives null unless the process runs under a double-byte code page. In that
    // case the test is skipped.
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    const std::string path = "C:\\" + names->firstBytes + "\\" + names->secondBytes + ".html";
    EXPECT_EQ(pathOfUrl(fileUrl(path)), path) << fileUrl(path);
}

TEST(PathToAdd, RefusesWhatTheCodePageCannotName) {
    if (!toAnsiExactly(L"\u00e9")) GTEST_SKIP() << "the ANSI code page has no \u00e9";
    // A wide path whose letters the code page holds comes back as its ANSI bytes.
    EXPECT_EQ(pathToAdd(L"C:\\x\\caf\u00e9.txt"), "C:\\x\\caf" + *toAnsiExactly(L"\u00e9") + ".txt");
    // Under UTF-8 every name converts, so the refusal half of the test cannot fail there and is
    // skipped.
    if (::GetACP() == CP_UTF8) GTEST_SKIP() << "UTF-8 names every file";
    // Japanese, Greek, and a letter Windows would quietly turn into a plain "l".
    for (const std::wstring path : {L"C:\\x\\\u65e5\u672c.txt", L"C:\\\u03a9\\a.txt", L"C:\\x\\\u0142.txt"}) {
        // Each path must throw a FileError whose message starts with "Cannot add file C:\" and
        // mentions the code page. A path that converts instead is recorded as a failure.
        try {
            pathToAdd(path);
            ADD_FAILURE() << "added";
        } catch (const FileError& e) {
            EXPECT_TRUE(std::string_view(e.what()).starts_with("Cannot add file C:\\")) << e.what();
            EXPECT_NE(std::string_view(e.what()).find("code page"), std::string_view::npos) << e.what();
        }
    }
}

// Two spellings relative to the temporary folder, and whether sameFile must take them for one
// file.
struct Spelling {
    const char* a;
    const char* b;
    bool same;
};

TEST(SameFile, IgnoresLetterCaseAndTrailingDotsAsWindowsDoes) {
    TempDir dir;
    // "sub" must exist so that "sub\..\nEw.dsr" and "sub\new.dsr" pass through a real folder.
    std::filesystem::create_directories(dir.path("sub"));
    // The first pass checks every pair with no file present. The second writes a first, so both
    // answers must agree whether or not the file exists.
    for (const bool exist : {false, true}) {
        for (const Spelling& s :
             {Spelling{"new.dsr", "NEW.DSR", true}, Spelling{"new.dsr", "new.dsr.", true},
              Spelling{"new.dsr", "New.Dsr . .", true}, Spelling{"new.dsr", "sub\\..\\nEw.dsr", true},
              Spelling{"new.dsr", "new2.dsr", false}, Spelling{"new.dsr", "sub\\new.dsr", false}}) {
            if (exist) dir.write(s.a, "x");
            EXPECT_EQ(sameFile(dir.path(s.a), dir.path(s.b)), s.same)
                << s.a << " / " << s.b << (exist ? " existing" : "");
        }
    }
}

// The read-only attribute says "do not change": the file is left as it was.
TEST(Replacing, RefusesAReadOnlyFile) {
    TempDir dir;
    const std::string path = dir.write("locked.dsc", "old");
    // The read-only attribute alone must make replaceFile refuse. The message names the path, the
    // reason is not empty, the content stays "old", and the folder still holds one entry.
    ASSERT_TRUE(::SetFileAttributesW(toWide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const FileError e = replaceFailure(path, "new");
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    EXPECT_FALSE(e.reason().empty());
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(listing(dir).size(), 1u) << "temporary file left";
    ::SetFileAttributesW(toWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Replacing, KeepsTheAttributesOfTheFileItReplaces) {
    TempDir dir;
    const std::string hidden = dir.write("hidden.rsc", "old"), plain = dir.write("plain.rsc", "old");
    ASSERT_TRUE(::SetFileAttributesW(toWide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
    // A file system that does not keep the hidden attribute would make the check below fail for
    // reasons unrelated to replacing, so the test is skipped there.
    if (!(attributesOf(hidden) & FILE_ATTRIBUTE_HIDDEN)) GTEST_SKIP() << "this file system keeps no hidden attribute";
    replaceFile(hidden, "new");
    // The plain file shows that attributes come from the file being replaced, not from a fixed set
    // added to every replacement.
    replaceFile(plain, "new");
    EXPECT_EQ(slurp(hidden), "new");
    EXPECT_TRUE(attributesOf(hidden) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(attributesOf(plain) & FILE_ATTRIBUTE_HIDDEN) << "the temporary's own attribute was kept";
}

// Another program's handle on the file, with the sharing it allows.
struct HeldOpen {
    // h is INVALID_HANDLE_VALUE when CreateFileW fails, which is why each test asserts on it
    // before relying on the hold.
    HANDLE h;
    // share is the sharing this handle allows others. Without FILE_SHARE_DELETE, no one else can
    // rename or delete the file while it is held.
    HeldOpen(const std::string& path, DWORD share)
        : h(::CreateFileW(toWide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { release(); }
    // release may run early and then again from the destructor. std::exchange marks h invalid
    // before closing, so the second call does nothing.
    void release() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE));
    }
};

// A handle of the test's own, closed at the end of its scope.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    // Copying is deleted so that two objects never close the same handle.
    Handle(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

TEST(Measuring, AFileAnotherProgramWritesIsMeasuredButNotKeptForReading) {
    TempDir dir;
    const std::string path = dir.write("log.txt", "12345");
    // The writer holds GENERIC_WRITE but shares everything. measureFile must still report the
    // size, 5 bytes, while keeping no InputFile for reading.
    Handle writer(::CreateFileW(toWide(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
    std::unique_ptr<InputFile> kept;
    const auto status = measureFile(path, &kept);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size, 5u);
    EXPECT_FALSE(kept);
    // Reading it is refused as before, with the system's reason.
    EXPECT_THROW(InputFile{path}, FileError);
}

TEST(Measuring, AKeptFileMayBeReadButNotWrittenByOthersUntilItIsClosed) {
    TempDir dir;
    const std::string path = dir.write("a.bin", "abc");
    std::unique_ptr<InputFile> kept;
    ASSERT_TRUE(measureFile(path, &kept));
    ASSERT_TRUE(kept);
    // Each open goes through a temporary Handle that closes at the end of the expression. Only
    // success is returned, and full sharing is asked for, so the result depends only on the
    // sharing the kept file allows.
    const auto openAs = [&](DWORD access) {
        return Handle(::CreateFileW(toWide(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr))
            .valid();
    };
    EXPECT_TRUE(openAs(GENERIC_READ));
    // While kept is open, others may read the file but not write it. Resetting kept lifts that
    // restriction.
    EXPECT_FALSE(openAs(GENERIC_WRITE));
    kept.reset();
    EXPECT_TRUE(openAs(GENERIC_WRITE));
}

TEST(Replacing, RefusesAFileHeldOpenWithoutShareDeleteWithTheReason) {
    TempDir dir;
    const std::string path = dir.write("busy.dsc", "old");
    // The editor shares reading and writing but not deletion. The replace must fail with the
    // system's sharing-violation text and leave only the original file in the folder.
    HeldOpen editor(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(editor.h, INVALID_HANDLE_VALUE);
    const FileError e = replaceFailure(path, "new");
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    EXPECT_EQ(e.reason(), systemText(ERROR_SHARING_VIOLATION));
    editor.release();
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(listing(dir).size(), 1u) << "temporary file left";
}

TEST(Replacing, ReplacesAFileHeldOpenWithShareDelete) {
    TempDir dir;
    const std::string path = dir.write("shared.dsc", "old");
    // With FILE_SHARE_DELETE the replace succeeds while the handle is still open.
    HeldOpen reader(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(reader.h, INVALID_HANDLE_VALUE);
    replaceFile(path, "new");
    reader.release();
    EXPECT_EQ(slurp(path), "new");
}

// A scanner that lets go while the replace waits: the replace then succeeds.
TEST(Replacing, WaitsForABriefHoldToEnd) {
    TempDir dir;
    const std::string path = dir.write("scanned.dsc", "old");
    // The scanner shares only reading, so the replace cannot finish until the hold ends.
    HeldOpen scanner(path, FILE_SHARE_READ);
    ASSERT_NE(scanner.h, INVALID_HANDLE_VALUE);
    // The thread spins until a second entry, the replacement's temporary, appears in the folder,
    // then releases the hold. replaceFile must keep retrying for long enough to see that happen.
    std::thread letGo([&] {
        while (listing(dir).size() < 2) std::this_thread::yield();  // the replace has begun
        scanner.release();
    });
    replaceFile(path, "new");
    letGo.join();
    EXPECT_EQ(slurp(path), "new");
}

TEST(Replacing, SaysWhyFromTheSystem) {
    TempDir dir;
    // A missing folder on the path makes the reason the system's text for ERROR_PATH_NOT_FOUND.
    const FileError e = replaceFailure(dir.path("no-such-folder\\p.rsc"), "x");
    EXPECT_FALSE(e.reason().empty());
    EXPECT_EQ(e.reason(), systemText(ERROR_PATH_NOT_FOUND));
}

// A failure's reason is the system's text; where it has none (Wine lacks some),
// words of ours with the number, never the number alone.
TEST(Reasons, AreTheSystemsTextOrOurWordsWithTheNumber) {
    const std::pair<DWORD, const char*> table[] = {
        {ERROR_FILE_READ_ONLY, "The file is read-only"},
        {ERROR_ACCESS_DENIED, "Access is denied"},
        {ERROR_SHARING_VIOLATION, "The file is in use by another program"},
        {ERROR_DISK_FULL, "The disk is full"},
        {ERROR_HANDLE_DISK_FULL, "The disk is full"},
        {ERROR_PATH_NOT_FOUND, "The folder does not exist"},
        {ERROR_FILENAME_EXCED_RANGE, "The name is too long"},
        {ERROR_WRITE_PROTECT, "The disk is write-protected"},
        {ERROR_LOCK_VIOLATION, "Another program has locked a part of the file"},
        // A code no one has words for: the number is all there is.
        {0x20001234, nullptr}};
    // Each code is set as the last error and read back through lastError. The expected reason is
    // the system text if there is one, otherwise the words plus the number, for example "The disk
    // is full (Windows error 112)" for ERROR_DISK_FULL, otherwise "Windows error" and the number
    // alone.
    for (const auto& [code, words] : table) {
        ::SetLastError(code);
        const std::string reason = file_errors::lastError();
        const std::string number = "Windows error " + std::to_string(code);
        const std::string system = systemText(code);
        EXPECT_EQ(reason, !system.empty() ? system : words ? std::string(words) + " (" + number + ")" : number) << code;
    }
}

TEST(Replacing, ReplacesTheTargetOfASymbolicLink) {
    TempDir dir;
    const std::string target = dir.write("real.dsc", "old"), link = dir.path("link.dsc");
    const bool made = ::CreateSymbolicLinkW(toWide(link).c_str(), toWide(target).c_str(),
                                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Creating a link without privilege works only where the system allows it. The test is skipped
    // unless the link exists and is a reparse point.
    if (!made || attributesOf(link) == INVALID_FILE_ATTRIBUTES || !(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no symbolic links here (developer mode off, or Wine)";
    replaceFile(link, "new");
    // After the replace the link must still be a link, and the new content must be in its target.
    EXPECT_TRUE(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(slurp(target), "new");
}

// One compile at a time writes a file, however its name is spelled.
TEST(WriteLock, IsOneForEverySpellingOfTheFile) {
    TempDir dir;
    std::filesystem::create_directories(dir.path("out"));
    // tryLock returns an empty result when another holder has the file. "OUT\NEW.DSR." differs
    // from the held path only in case and a trailing dot, so it is refused, while new2.dsr is a
    // separate lock.
    auto held = WriteLock::tryLock(dir.path("out\\new.dsr"));
    ASSERT_TRUE(held);
    EXPECT_FALSE(WriteLock::tryLock(dir.path("OUT\\NEW.DSR.")));
    EXPECT_TRUE(WriteLock::tryLock(dir.path("out\\new2.dsr")));
    held.reset();
    EXPECT_TRUE(WriteLock::tryLock(dir.path("OUT\\NEW.DSR."))) << "released with its holder";
}

// The lock folder is the account's local application data, as the shell
// names it, whatever the environment says: a build script with its own TEMP,
// TMP, USERPROFILE or LOCALAPPDATA and the desktop agree.
TEST(WriteLock, IsTheSameWhateverTheEnvironment) {
    TempDir dir;
    const std::string target = dir.path("res.dsr");
    wchar_t* appData = nullptr;
    // The expected folder comes from the shell's known-folder lookup, not from the environment.
    // The returned string is freed with CoTaskMemFree, as that API requires.
    ASSERT_EQ(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &appData), S_OK);
    const std::string known = toAnsi(appData);
    ::CoTaskMemFree(appData);
    const std::wstring elsewhere = toWide(dir.path(""));
    const auto saved = [](const wchar_t* name) {
        wchar_t value[32768];
        // n is the length copied, 0 for a variable that is not set. The buffer of 32768 characters
        // is the largest size an environment variable can have.
        const DWORD n = ::GetEnvironmentVariableW(name, value, 32768);
        return std::wstring(value, n);
    };
    const std::vector<const wchar_t*> names{L"TEMP", L"TMP", L"USERPROFILE", L"LOCALAPPDATA"};
    std::vector<std::wstring> values;
    for (const wchar_t* name : names) values.push_back(saved(name));
    auto held = WriteLock::tryLock(target);
    ASSERT_TRUE(held);
    const std::string lockFile = WriteLock::lockFileFor(target);
    EXPECT_EQ(lockFile.rfind(known + "\\Ravelbox\\Locks\\", 0), 0u) << lockFile;
    // All four variables are pointed at the temporary folder. The second tryLock must still be
    // refused and the lock file path must stay the same, so the lock folder cannot depend on them.
    for (const wchar_t* name : names) ::SetEnvironmentVariableW(name, elsewhere.c_str());
    EXPECT_FALSE(WriteLock::tryLock(target)) << "a second compile ran beside the first";
    EXPECT_EQ(WriteLock::lockFileFor(target), lockFile);
    for (std::size_t i = 0; i < names.size(); ++i) ::SetEnvironmentVariableW(names[i], values[i].c_str());
}

// A fresh or reset profile may have no local application data folder yet:
// the first compile makes it, and the lock folder in it.
TEST(WriteLock, MakesTheLocalApplicationDataFolderWhereItIsMissing) {
    TempDir dir;
    const std::wstring missing = toWide(dir.path("profile\\AppData\\Local"));
    constexpr const wchar_t* kShellFolders =
        LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders)";
    HKEY opened = nullptr;
    // The key is opened for both reading and writing because SavedValue reads the account's own
    // value and later writes it back.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &opened),
              ERROR_SUCCESS);
    // The account's own value comes back whatever the test does.
    struct SavedValue {
        HKEY key;
        DWORD type = 0;
        // The buffer starts at 65536 bytes. RegQueryValueExW then sets size to the actual byte
        // count, and the resize trims the buffer to it.
        std::vector<BYTE> bytes = std::vector<BYTE>(65536);
        bool had = false;
        explicit SavedValue(HKEY k) : key(k) {
            auto size = static_cast<DWORD>(bytes.size());
            had = ::RegQueryValueExW(key, L"Local AppData", nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
            bytes.resize(size);
        }
        // On scope exit the value is written back if it existed, deleted if it did not, and the
        // key is closed. This happens even when an assertion ends the test early.
        ~SavedValue() {
            if (had)
                ::RegSetValueExW(key, L"Local AppData", 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
            else
                ::RegDeleteValueW(key, L"Local AppData");
            ::RegCloseKey(key);
        }
    } saved(opened);
    // The byte count includes the terminating null, (size + 1) wide characters. The value names a
    // folder that does not exist, so tryLock must create it along with Ravelbox\Locks inside it.
    ASSERT_EQ(::RegSetValueExW(opened, L"Local AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                               static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::string target = dir.path("res.dsr");
    ASSERT_TRUE(WriteLock::tryLock(target));
    EXPECT_EQ(WriteLock::lockFileFor(target).rfind(toAnsi(missing) + "\\Ravelbox\\Locks\\", 0), 0u);
}

// Devices are there, as a FIFO is on Linux, but are refused as files; the
// spelling as in a folder is a device too.
TEST(Devices, AreRefusedLikeAFifo) {
    // Every device spelling must exist for fileExists yet have no status, and must be refused by
    // measuring, reading, staging and replacing alike.
    for (const std::string device : {"CON", "nul", "COM1", "LPT1", "\\\\.\\NUL", "CONIN$"}) {
        EXPECT_TRUE(fileExists(device)) << device;
        EXPECT_EQ(fileStatus(device), std::nullopt) << device;
        EXPECT_THROW(measureFile(device), FileError) << device;
        EXPECT_THROW(InputFile in(device), FileError) << device;
        EXPECT_THROW(StagedFile out(device), FileError) << device;
        EXPECT_THROW(replaceFile(device, "x"), FileError) << device;
    }
}

TEST(Devices, AsDestinationStopTheCompileWithTheirName) {
    TempDir dir;
    Project project;
    project.addFiles({dir.write("a", "1")});
    project.setDestination("NUL");
    // The log keeps only the text of the latest run, because runStarted clears it. The compile
    // must throw, and the log must end with the fatal error naming NUL.
    struct : CompileLog {
        std::string text;
        void runStarted(RunKind) override { text.clear(); }
        void append(const std::string& t) override { text += t; }
        void runFinished(RunEnd) override {}
    } log;
    EXPECT_THROW(compile(project, log), FileError);
    EXPECT_TRUE(log.text.ends_with("Fatal error: Cannot create file NUL")) << log.text;
}

// Names the file system takes for one name: letter case beyond ASCII ("\xC9"
// and "\xE9" are E and e with an acute accent in code page 1252), trailing
// dots and spaces.
TEST(FileNameKey, IsOneForTheNamesTheFileSystemTakesForOne) {
    // Case beyond ASCII and trailing dots and spaces fold to one key. A leading dot, an inner
    // space or an extra trailing character still makes a different key.
    EXPECT_EQ(fileNameKey("\xC9t\xE9.TXT"), fileNameKey("\xE9T\xC9.txt"));
    EXPECT_EQ(fileNameKey("a.txt"), fileNameKey("A.TXT. ."));
    EXPECT_NE(fileNameKey("a.txt"), fileNameKey("a.txt1"));
    EXPECT_NE(fileNameKey(".a"), fileNameKey("a"));
    EXPECT_NE(fileNameKey("a b"), fileNameKey("ab"));
}

}  // namespace
