/*
 * Tests for the folder walker `filesUnder` and for `fileUrl`. The helper `under` turns the full
 * paths that `filesUnder` returns into paths relative to a temporary folder, optionally dropping
 * hidden ones, so whole listings can be compared at once. The tests check which entries count as
 * files, the byte order of the result, that a missing path or a plain file throws `FileError` with
 * a fixed message, and which bytes `fileUrl` percent-escapes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/folders.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::TempDir;

namespace {

// Paths under the folder, without its own path in front.
std::vector<std::string> under(const TempDir& dir, bool includeHidden) {
    std::vector<std::string> paths;
    // Each found path starts with the root string, so cutting the root plus one separator makes it
    // relative: root "/tmp/t" and "/tmp/t/a/z.txt" give "a/z.txt".
    const FolderFiles found = filesUnder(dir.root().string());
    // Every name written here is plain bytes, so anything set aside as unnamable would distort the
    // listings compared below.
    EXPECT_TRUE(found.unnamable.empty()) << "every name is bytes";
    for (const auto& file : found.files)
        if (includeHidden || !file.hidden) paths.push_back(file.path.substr(dir.root().string().size() + 1));
    return paths;
}

TEST(FilesUnder, EveryRegularFileAtAnyDepthSortedByPathBytes) {
    TempDir dir;
    for (const char* name : {"b.txt", "a/z.txt", "a/b/c.txt", "a-b", "A", "\xc3\xa9t\xc3\xa9", "a.txt", "empty/.keep",
                             ".hidden", ".git/config", "x/.secret"})
        dir.write(name, "x");
    // None of the empty folder, the fifo, the loop link or the dangling link may appear below,
    // while a link to a regular file is listed under its own name.
    std::filesystem::create_directory(dir.path("empty folder"));
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path("b.txt"), dir.path("link-to-file"));
    std::filesystem::create_directory_symlink(dir.root(), dir.path("a/loop"));  // never followed
    std::filesystem::create_symlink(dir.path("nowhere"), dir.path("dangling"));

    // '-' and '.' sort before '/', upper case before lower, high bytes last.
    EXPECT_EQ(under(dir, false), (std::vector<std::string>{"A", "a-b", "a.txt", "a/b/c.txt", "a/z.txt", "b.txt",
                                                           "link-to-file", "\xc3\xa9t\xc3\xa9"}));
    // With hidden entries kept, a file counts as hidden if its own name starts with '.'
    // ("empty/.keep") or it sits in such a folder (".git/config"). ".git/config" comes before
    // ".hidden" because 'g' is below 'h'.
    EXPECT_EQ(under(dir, true),
              (std::vector<std::string>{".git/config", ".hidden", "A", "a-b", "a.txt", "a/b/c.txt", "a/z.txt", "b.txt",
                                        "empty/.keep", "link-to-file", "x/.secret", "\xc3\xa9t\xc3\xa9"}));
}

TEST(FilesUnder, AFolderThatCannotBeListedIsAnError) {
    TempDir dir;
    EXPECT_THROW(filesUnder(dir.path("none")), FileError);
    // `write` returns the new file's path, so this passes a regular file where a folder is wanted.
    EXPECT_THROW(filesUnder(dir.write("file", "x")), FileError);
    try {
        filesUnder(dir.path("none"));
    } catch (const FileError& e) {
        // The message carries the path exactly as it was passed in.
        EXPECT_EQ(std::string(e.what()), "Cannot open folder " + dir.path("none"));
    }
}

// Bytes other than letters, digits, "-._~" and "/" are escaped, so that the
// URL names the path's exact bytes, UTF-8 or not.
TEST(FileUrl, EscapesEveryByteAUrlPathCannotHoldAsItIs) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/share/ravelbox/guide.html", "file:///usr/share/ravelbox/guide.html"},
        {"/home/ann/My Games/100% #1?.html", "file:///home/ann/My%20Games/100%25%20%231%3F.html"},
        {"/a-b_c~d/caf\xc3\xa9/x\xe9;&+=", "file:///a-b_c~d/caf%C3%A9/x%E9%3B%26%2B%3D"},
    };
    for (const auto& [path, url] : cases) EXPECT_EQ(fileUrl(path), url);
}

TEST(FilesUnder, ATrailingDelimiterGivesTheSamePaths) {
    TempDir dir;
    const std::string file = dir.write("sub/f", "x");
    // A root ending in '/' must not yield a doubled separator: the path must match what `write`
    // returned.
    const auto found = filesUnder(dir.root().string() + "/").files;
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, file);
}

}  // namespace
