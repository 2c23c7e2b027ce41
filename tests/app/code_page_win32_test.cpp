// The desktop program's Add File path under the double-byte code pages: a
// file chosen in the system's dialog (UTF-16) becomes the code page's bytes,
// and the compile's block and variables carry the whole names.

#include <gtest/gtest.h>

#include "double_byte_names.h"
#include "fake_face.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "temp_dir.h"

using namespace ravelbox;
using ravelbox::test::FakeFace;
using ravelbox::test::TempDir;

namespace {

TEST(DoubleByteCodePage, AddedFilesCompileWithTheirWholeNames) {
    const auto* names = test::doubleByteNames();
    if (!names) GTEST_SKIP() << "runs under a double-byte code page";
    TempDir dir;
    const std::wstring folder = toWide(dir.path(""));
    // What the file dialogs hand over, as the Windows face converts it.
    const auto chosen = [&](const std::wstring& name) { return pathToAdd(folder + name); };
    const std::string one = chosen(names->first + L".txt"), two = chosen(names->second + names->first + L".bin");
    EXPECT_EQ(one, dir.path(names->firstBytes + ".txt"));
    replaceFile(one, "one");
    replaceFile(two, "two");
    const std::string script = chosen(names->second + L".dsc");
    replaceFile(script, "title x\r\n");

    FakeFace face;
    face.dialogs.fileAnswers = {
        {one, two}, {chosen(names->first + L".dsr")}, {script}, {chosen(names->first + names->second + L".rsc")}};
    face.app.addFiles();
    face.app.browseResource();
    face.app.browseScript();
    face.app.saveAs();
    EXPECT_EQ(face.view.title, "Ravelbox - " + names->firstBytes + names->secondBytes + ".rsc");
    face.app.compile();
    EXPECT_TRUE(face.dialogs.errors.empty()) << face.dialogs.errors.front();
    EXPECT_TRUE(face.progress.text.ends_with("Compilation succeeded.")) << face.progress.text;
    EXPECT_EQ(readFile(dir.path(names->firstBytes + ".dsr")), "onetwo");
    EXPECT_EQ(readFile(script), test::expectedScript(*names, "title x\r\n"));
}

}  // namespace
