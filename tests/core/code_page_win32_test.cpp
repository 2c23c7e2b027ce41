// Paths in the double-byte ANSI code pages (Japanese, Chinese, Korean
// Windows) are taken apart at their delimiters, never at a "\" byte that is
// the second half of a letter. Run under each code page by the build's tests.

#include <gtest/gtest.h>

#include <windows.h>

#include "double_byte_names.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "project/project.h"
#include "project/project_file.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::doubleByteNames;
using ravelbox::test::TempDir;

namespace {

void makeFolder(const std::string& path) {
    if (!::CreateDirectoryW(toWide(path).c_str(), nullptr)) throw std::runtime_error("cannot make " + path);
}

TEST(DoubleByteCodePage, NamePartAndFolderPartCutAtTheDelimiters) {
    const auto* names = doubleByteNames();
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    const std::string a = names->firstBytes, b = names->secondBytes;
    struct Case {
        std::string path, folder, name;
    };
    for (const Case& c : {Case{"C:\\" + a + "\\" + b + ".dsr", "C:\\" + a + "\\", b + ".dsr"},
                          Case{"C:\\" + a + b, "C:\\", a + b}, Case{a + "/" + b, a + "/", b}, Case{a, "", a},
                          Case{"C:" + b, "C:", b}, Case{"C:\\" + a + "\\", "C:\\" + a + "\\", ""},
                          Case{"x\\" + a.substr(0, 1), "x\\", a.substr(0, 1)}}) {  // a lone lead byte at the end
        EXPECT_EQ(namePart(c.path), c.name) << c.path;
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    }
}

// A project whose folder was moved: the offer takes the files from the new
// folder, whatever letters end the folders' and the files' names.
TEST(DoubleByteCodePage, TheMovedProjectOfferFindsTheWholeOldFolder) {
    const auto* names = doubleByteNames();
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    const std::string a = names->firstBytes, b = names->secondBytes;
    TempDir dir;
    const std::string from = dir.path("old" + a) + "\\", to = dir.path("new" + a) + "\\";
    makeFolder(to);
    makeFolder(to + a);
    replaceFile(to + b + ".txt", "x");
    replaceFile(to + a + "\\" + b + ".txt", "y");
    Project project;
    project.assign(from + b + ".dsr", true, from + a + ".dsc", {from + b + ".txt", from + a + "\\" + b + ".txt"});
    project.setProjectFileName(to + b + ".rsc");
    const auto relocation = findRelocation(project);
    ASSERT_TRUE(relocation);
    EXPECT_EQ(relocation->from, from);
    EXPECT_EQ(relocation->to, to);
    relocate(project, *relocation);
    EXPECT_EQ(project.entries()[1].path, to + a + "\\" + b + ".txt");
    EXPECT_EQ(project.destination(), to + b + ".dsr");
}

TEST(DoubleByteCodePage, AddFolderFindsEveryFileByItsWholePath) {
    const auto* names = doubleByteNames();
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    const std::string a = names->firstBytes, b = names->secondBytes;
    TempDir dir;
    const std::string top = dir.path(a);
    makeFolder(top);
    makeFolder(top + "\\" + b);
    replaceFile(top + "\\" + b + "\\" + a + ".txt", "x");
    replaceFile(top + "\\" + b + a, "y");
    std::vector<std::string> found;
    for (const auto& file : filesUnder(top).files) found.push_back(file.path);
    EXPECT_EQ(found, (std::vector<std::string>{top + "\\" + b + "\\" + a + ".txt", top + "\\" + b + a}));
}

// Under every code page, East Asian or not: a name none of them holds (a
// letter with a circumflex, a character beyond 16 bits) is shown whole in the
// Unicode windows, and left out of a folder's files while the others are found.
void makeFile(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a file");
    ::CloseHandle(file);
}

class ShownNames : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ShownNames, ReadBackWhole) {
    const std::wstring name = GetParam();
    EXPECT_EQ(shownText(shownName(name)), name);
    EXPECT_EQ(shownText("in \"" + shownName(name) + "\" and more"), L"in \"" + name + L"\" and more");
}

INSTANTIATE_TEST_SUITE_P(CodePages, ShownNames,
                         ::testing::Values(L"plain.bmp", L"\u015Dip.bmp", L"\U0001F600 \u015D.bmp", L"C:\\a\\\u015D\\b",
                                           L"\u015D"));

TEST(CodePages, ANameTheCodePageHoldsIsShownAsItsOwnBytes) {
    EXPECT_EQ(shownName(L"C:\\game\\logo.bmp"), "C:\\game\\logo.bmp");
    // A stray escape byte, not followed by a unit, stays as it is.
    EXPECT_EQ(shownText("a\x01zz\x01"), L"a\x01zz\x01");
}

TEST(CodePages, AddFolderLeavesOutAndNamesWhatTheCodePageCannotHold) {
    TempDir dir;
    const std::string top = dir.path("game");
    makeFolder(top);
    makeFolder(top + "\\sub");
    const std::wstring unnamable = toWide(top) + L"\\\u015Dip\U0001F600.bmp";
    const std::wstring folder = toWide(top) + L"\\\u015Dounds";
    makeFile(unnamable);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    makeFile(folder + L"\\click.wav");
    replaceFile(top + "\\a.bmp", "a");
    replaceFile(top + "\\sub\\b.bmp", "b");
    const FolderFiles found = filesUnder(top);
    std::vector<std::string> paths;
    for (const auto& file : found.files) paths.push_back(file.path);
    EXPECT_EQ(paths, (std::vector<std::string>{top + "\\a.bmp", top + "\\sub\\b.bmp"}));
    std::vector<std::wstring> shown;
    for (const auto& name : found.unnamable) shown.push_back(shownText(name));
    EXPECT_EQ(shown, (std::vector<std::wstring>{unnamable, folder}));
}

// The lock of a compile's files is one for each file: names that differ only
// in the letter before a second byte "\" are not taken for one another.
TEST(DoubleByteCodePage, WriteLocksTellTheNamesApart) {
    const auto* names = doubleByteNames();
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    TempDir dir;
    const auto first = WriteLock::tryLock(dir.path(names->firstBytes + ".dsr"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(WriteLock::tryLock(dir.path(names->secondBytes + ".dsr")));
    EXPECT_FALSE(WriteLock::tryLock(dir.path(names->firstBytes + ".dsr")));
    EXPECT_TRUE(sameFile(dir.path(names->firstBytes + ".dsr"), dir.path(names->firstBytes + ".DSR")));
    EXPECT_FALSE(sameFile(dir.path(names->firstBytes + ".dsr"), dir.path(names->secondBytes + ".dsr")));
}

}  // namespace
