// The preview of the selected file: what each kind of file says, read from
// small files the tests write; the pane's switch and the file it follows;
// the reader that keeps the window from waiting.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "app/preview.h"
#include "fake_face.h"
#include "temp_dir.h"

using namespace ravelbox;
using namespace ravelbox::app;
using ravelbox::test::Lines;
using ravelbox::test::TempDir;

using namespace std::string_literals;

namespace {

// Writes the low 16 bits of v as two chars, low byte first, and drops any higher bits; for
// example, 0x1234 gives 0x34 then 0x12.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// Writes the low half first, so 0x11223344 comes out as 44 33 22 11.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Writes the high byte first; be32 then puts the high half first, so the same 0x11223344 comes out
// as 11 22 33 44.
std::string be16(unsigned v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }
// The size field counts the four-character form plus the chunks, but not the eight bytes of "RIFF"
// and the size itself; riff("WAVE", "") stores a size of 4.
std::string riff(const std::string& form, const std::string& chunks) {
    return "RIFF" + le32(static_cast<unsigned>(4 + chunks.size())) + form + chunks;
}
std::string chunk(const std::string& id, const std::string& data) {
    // The size field counts only the data, and an odd-sized chunk gets one zero byte after it. The
    // "\0"s literal is needed because a plain "\0" would be an empty C string and add nothing.
    return id + le32(static_cast<unsigned>(data.size())) + data + (data.size() % 2 ? "\0"s : "");
}

std::string png(unsigned w, unsigned h) {
    // The signature is followed by one header chunk of 13 data bytes, with width and height
    // big-endian, and nothing after it. The preview can read the size from it, but no picture data
    // is there.
    return "\x89PNG\r\n\x1A\n"s + be32(13) + "IHDR" + be32(w) + be32(h) + "\x08\x06\0\0\0"s;
}
// Width and height follow the six-character signature little-endian, then three more bytes end the
// file.
std::string gif(unsigned w, unsigned h) { return "GIF89a" + le16(w) + le16(h) + "\x80\0\0"s; }
std::string bmp(std::uint32_t w, std::int32_t h) {
    // The height is signed and stored as its 32-bit pattern, so bmp(5, -7) holds a negative
    // height; the BmpTopDown case expects it shown as 7.
    return "BM" + le32(70) + le32(0) + le32(54) + le32(40) + le32(w) + le32(static_cast<std::uint32_t>(h)) + le16(1) +
           le16(24) + std::string(24, '\0');
}
std::string bmpCore(unsigned w, unsigned h) {
    // Uses a 12-byte header with 16-bit width and height, the layout the BmpOs2 case covers,
    // instead of the 40-byte one in bmp.
    return "BM" + le32(40) + le32(0) + le32(26) + le32(12) + le16(w) + le16(h) + le16(1) + le16(24);
}
std::string icoEntry(unsigned char w, unsigned char h) {
    // Width and height are one byte each, so they cannot hold 256; the IcoLargest case expects an
    // entry of 0 x 0 to be reported as 256 x 256.
    return std::string{static_cast<char>(w), static_cast<char>(h)} + "\0\0"s + le16(1) + le16(32) + le32(40) + le32(22);
}
// Holds two entries, 16 x 16 and 0 x 0. The case expects the heading to name the largest and the
// lines to list both in file order.
std::string ico() { return "\0\0\1\0"s + le16(2) + icoEntry(16, 16) + icoEntry(0, 0); }
std::string segment(unsigned char marker, const std::string& data) {
    // The big-endian length counts its own two bytes plus the data, so six data bytes give a
    // length of 8.
    return "\xFF"s + static_cast<char>(marker) + be16(static_cast<unsigned>(data.size() + 2)) + data;
}
std::string jpeg(unsigned char frame, unsigned w, unsigned h) {
    // The frame segment's marker is the caller's, which lets one builder make both the baseline
    // and the progressive cases. The segment stores height before width, then comes the scan
    // segment. JpegWithoutFrameHeader leaves the frame segment out to get the damaged-header
    // message.
    return "\xFF\xD8"s + segment(0xE0, "JFIF\0\1\1\0\0\1\0\1\0\0"s) + segment(0xDB, std::string(65, '\1')) +
           segment(frame, "\x08"s + be16(h) + be16(w) + "\x01\x01\x11\0"s) + segment(0xDA, "\x01\x01\0\0\x3F\0"s);
}
std::string wavFormat(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
    // The block size is channels * bits / 8 and the byte rate is rate * block. One channel at 8
    // bits and 8000 Hz gives a block of 1 and 8000 bytes a second. The Wav case's 8820 data bytes
    // are therefore 1.1025 seconds, expected as 0:01.1.
    const unsigned block = channels * bits / 8;
    return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits));
}
std::string avi(unsigned usPerFrame, unsigned frames, unsigned streams, unsigned w, unsigned h) {
    // usPerFrame is the header's first field, frames its fifth, streams its seventh, and width and
    // height its ninth and tenth. The Avi case expects 40000 to give 25 frames a second, so 250
    // frames last 10 seconds.
    const std::string header = le32(usPerFrame) + le32(0) + le32(0) + le32(0x10) + le32(frames) + le32(0) +
                               le32(streams) + le32(0) + le32(w) + le32(h) + std::string(16, '\0');
    return riff("AVI ", chunk("LIST", "hdrl" + chunk("avih", header)));
}
std::string midi(unsigned format, unsigned tracks, unsigned division) {
    // The header body is format, tracks and division, big-endian, followed by a single short
    // track. MidiInRiff expects the header's track count to be reported as given, not counted from
    // the track chunks.
    return "MThd" + be32(6) + be16(format) + be16(tracks) + be16(division) + "MTrk" + be32(4) + "\0\xFF\x2F\0"s;
}

// One file's name and bytes, and the preview expected of them; width and height stay 0 for
// anything that is not a picture.
struct KindCase {
    const char* test;
    const char* name;  // the file's
    std::string bytes;
    PreviewKind kind;
    std::string heading;
    Lines lines;
    std::uint32_t width = 0, height = 0;
};

// Lets gtest print a failing case by its test name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.test; }

// Several cases set name against content. A JPEG named .dat is still read as JPEG, and "BMW" is
// text even though it starts as a bitmap does. A damaged PNG named .dat falls back to bytes, while
// text named .PNG is refused. An empty file is Text whatever its name. Lines longer than 200
// characters are cut with "...", and only the first 40 lines are kept.
const KindCase kKindCases[] = {
    {"Png", "a.png", png(640, 480), PreviewKind::Picture, "PNG picture, 640 x 480 pixels", {}, 640, 480},
    {"Gif", "a.gif", gif(3, 2), PreviewKind::Picture, "GIF picture, 3 x 2 pixels", {}, 3, 2},
    {"BmpTopDown", "a.bmp", bmp(5, -7), PreviewKind::Picture, "BMP picture, 5 x 7 pixels", {}, 5, 7},
    {"BmpOs2", "a.bmp", bmpCore(9, 4), PreviewKind::Picture, "BMP picture, 9 x 4 pixels", {}, 9, 4},
    {"IcoLargest",
     "a.ico",
     ico(),
     PreviewKind::Picture,
     "ICO icon, 256 x 256 pixels",
     {"2 pictures: 16 x 16, 256 x 256"},
     256,
     256},
    {"JpegBaseline",
     "a.jpg",
     jpeg(0xC0, 200, 100),
     PreviewKind::Picture,
     "JPEG picture, 200 x 100 pixels",
     {},
     200,
     100},
    {"JpegProgressiveNamedOtherwise",
     "photo.dat",
     jpeg(0xC2, 33, 44),
     PreviewKind::Picture,
     "JPEG picture, 33 x 44 pixels",
     {},
     33,
     44},
    {"PngTooManyPixels",
     "big.png",
     png(5000, 5000),
     PreviewKind::Large,
     "PNG picture, 5000 x 5000 pixels",
     {"Too large to show."},
     5000,
     5000},
    {"Wav",
     "a.wav",
     riff("WAVE", wavFormat(1, 1, 8000, 8) + chunk("LIST", "INFO") + chunk("data", std::string(8820, '\x80'))),
     PreviewKind::Facts,
     "WAV sound",
     {"Length: 0:01.1", "Rate: 8000 Hz", "Channels: 1 (mono)", "Coding: PCM, 8 bits"}},
    {"WavWithoutData",
     "a.wav",
     riff("WAVE", wavFormat(0x55, 2, 44100, 16)),
     PreviewKind::Facts,
     "WAV sound",
     {"Rate: 44100 Hz", "Channels: 2 (stereo)", "Coding: MP3, 16 bits"}},
    {"Avi",
     "a.avi",
     avi(40000, 250, 2, 320, 240),
     PreviewKind::Facts,
     "AVI video",
     {"Size: 320 x 240 pixels", "Length: 0:10.0", "Rate: 25 frames a second", "Frames: 250", "Streams: 2"}},
    {"Midi",
     "a.mid",
     midi(1, 3, 480),
     PreviewKind::Facts,
     "MIDI music",
     {"Format: 1 (tracks played together)", "Tracks: 3", "Timing: 480 ticks a quarter note"}},
    {"MidiInRiff",
     "a.rmi",
     riff("RMID", chunk("data", midi(0, 1, 0xE728))),
     PreviewKind::Facts,
     "MIDI music",
     {"Format: 0 (one track)", "Tracks: 1", "Timing: 25 frames a second, 40 ticks a frame"}},
    {"Text",
     "script.dsc",
     "\xEF\xBB\xBFtitle Game\r\n\tinfo hi\n\nend",
     PreviewKind::Text,
     "Text",
     {"title Game", "\tinfo hi", "", "end"}},
    {"TextLongLineCut",
     "a.txt",
     std::string(250, 'x') + "\nsecond\n",
     PreviewKind::Text,
     "Text",
     {std::string(200, 'x') + "...", "second"}},
    {"TextFirstLinesOnly", "a.txt",
     [] {
         // Builds "0\n1\n...99\n", 100 short lines.
         std::string s;
         for (int i = 0; i < 100; ++i) s += std::to_string(i) + "\n";
         return s;
     }(),
     PreviewKind::Text, "Text",
     [] {
         // Only the first 40 of those lines are expected.
         Lines l;
         for (int i = 0; i < 40; ++i) l.push_back(std::to_string(i));
         return l;
     }()},
    {"Bytes",
     "a.exe",
     "MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0\xB8\0\0\0"s,
     PreviewKind::Bytes,
     "All 20 bytes",
     {"0000  4D 5A 90 00 03 00 00 00  04 00 00 00 FF FF 00 00  MZ..............",
      "0010  B8 00 00 00                                       ...."}},
    {"Empty", "a.png", "", PreviewKind::Text, "Empty file", {}},
    {"DamagedPng",
     "a.png",
     "\x89PNG\r\n\x1A\n"s + "garbage",
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"The header of this PNG picture is damaged."}},
    {"JpegWithoutFrameHeader",
     "a.jpg",
     "\xFF\xD8"s + segment(0xDA, "\x01\x01\0\0\x3F\0"s),
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"The header of this JPEG picture is damaged."}},
    {"GifOfNoSize",
     "a.gif",
     gif(0, 5),
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"The header of this GIF picture is damaged."}},
    {"WavWithoutFormat",
     "a.wav",
     riff("WAVE", chunk("data", "abcd")),
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"The header of this WAV sound is damaged."}},
    {"AviCutShort",
     "a.avi",
     avi(40000, 250, 2, 320, 240).substr(0, 50),
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"The header of this AVI video is damaged."}},
    {"TextStartingAsABitmap", "cars.txt", "BMW\nAudi\n", PreviewKind::Text, "Text", {"BMW", "Audi"}},
    {"DamagedPngNamedOtherwise",
     "a.dat",
     "\x89PNG\r\n\x1A\n\0\0\0\0"s,
     PreviewKind::Bytes,
     "All 12 bytes",
     {"0000  89 50 4E 47 0D 0A 1A 0A  00 00 00 00              .PNG........"}},
    {"WrongKindByName",
     "Picture.PNG",
     "hello\n",
     PreviewKind::CannotShow,
     "Cannot show this file",
     {"Its name says PNG picture, but it does not start as one."}},
};

// Gives each case its own fresh temporary folder.
class PreviewKinds : public ::testing::TestWithParam<KindCase> {
protected:
    TempDir dir;
};

TEST_P(PreviewKinds, SaysWhatTheFileIs) {
    const KindCase& c = GetParam();
    // write returns the full path of the file it made, which previewFile then reads back.
    const Preview p = previewFile(dir.write(c.name, c.bytes));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.heading, c.heading);
    EXPECT_EQ(p.lines, c.lines);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
}

// Names each instance after its case, such as Files/PreviewKinds.SaysWhatTheFileIs/Png, so every
// test string must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(Files, PreviewKinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.test); });

TEST(Preview, AMissingFileSaysSo) {
    TempDir dir;
    // The path is never written, so the file does not exist; its full path is expected as the only
    // line.
    const Preview p = previewFile(dir.path("gone.png"));
    EXPECT_EQ(p.kind, PreviewKind::Missing);
    EXPECT_EQ(p.heading, "The file is missing");
    EXPECT_EQ(p.lines, Lines{dir.path("gone.png")});
}

TEST(Preview, AFolderCannotBeShown) {
    TempDir dir;
    // path("") names the temporary folder itself.
    EXPECT_EQ(previewFile(dir.path("")).kind, PreviewKind::CannotShow);
}

// A file of hundreds of MiB is described from its first bytes: a picture
// that large is not decoded, other files show their start.
TEST(Preview, AHugeFileIsToldFromItsStart) {
    TempDir dir;
    for (const auto& [name, start, heading] : {std::tuple{"huge.png", png(100, 100), "PNG picture, 100 x 100 pixels"},
                                               std::tuple{"huge.bin", "\x01\x02"s, "The first 256 bytes of 700 MiB"}}) {
        const std::string path = dir.write(name, start);
        // Grows the file to 700 MiB without writing its bytes. The PNG must still report the size
        // from its header as Large, and the other file shows only its first 256 bytes, in 16 rows
        // of 16.
        std::filesystem::resize_file(path, 700ull << 20);  // sparse: nothing written
        const Preview p = previewFile(path);
        EXPECT_EQ(p.heading, heading);
        if (p.kind == PreviewKind::Bytes)
            EXPECT_EQ(p.lines.size(), 16u);
        else
            EXPECT_EQ(p.kind, PreviewKind::Large);
    }
}

TEST(Preview, APictureTheFaceCannotDecodeSaysSo) {
    // Builds a preview from bytes in memory with a size and a name. undecodable is expected to
    // keep the picture's heading as the first line under a CannotShow heading.
    const Preview p = undecodable(previewOf(png(4, 3), 100, "a.png"));
    EXPECT_EQ(p.kind, PreviewKind::CannotShow);
    EXPECT_EQ(p.heading, "Cannot show this file");
    EXPECT_EQ(p.lines, (Lines{"PNG picture, 4 x 3 pixels", "Its picture cannot be decoded."}));
}

// ---------------------------------------------------------------- View > Preview

TEST(PreviewCommand, TogglesIsRememberedAndFollowsOneSelectedRow) {
    TempDir dir;
    test::FakeFace face;
    Application& app = face.app;
    // The command's row puts it in the View menu under F3, with its check mark taken from
    // previewShown.
    const CommandRow& row = commandRow(Command::Preview);
    EXPECT_EQ(row.menu, Menu::View);
    EXPECT_STREQ(row.shortcut, "F3");
    EXPECT_EQ(row.checked, &Application::previewShown);
    EXPECT_TRUE(app.canRun(Command::Preview));

    // One dialog answer that picks two files, added in this order, so row 0 is a.png and row 1 is
    // b.txt.
    face.dialogs.fileAnswers.push_back({dir.write("a.png", png(1, 1)), dir.write("b.txt", "b")});
    app.addFiles();
    app.select({1});
    EXPECT_FALSE(app.previewShown());
    // While the pane is hidden, previewPath is empty even with one row selected.
    EXPECT_EQ(app.previewPath(), "");  // the pane is hidden

    app.trigger(Command::Preview);
    EXPECT_TRUE(app.previewShown());
    EXPECT_EQ(app.previewPath(), dir.path("b.txt"));
    app.select({0, 1});
    // With more than one row selected, no file is followed.
    EXPECT_EQ(app.previewPath(), "");
    app.select({0});
    EXPECT_EQ(app.previewPath(), dir.path("a.png"));

    // The next run starts as this one left it.
    test::FakeView view;
    test::FakeProgress progress;
    // A second Application over the same settings starts with the pane shown.
    Application next(face.dialogs, face.settings, view, progress);
    EXPECT_TRUE(next.previewShown());
    app.trigger(Command::Preview);
    // next reads the toggle from the shared settings after it was made, not a copy taken when it
    // started.
    EXPECT_FALSE(next.previewShown());
}

// ---------------------------------------------------------------- the reader

// The work of the first request is held until three more have come: the two
// between never run, the first one's result is dropped, the newest is taken.
TEST(PreviewReader, ANewerRequestSupersedesTheOlder) {
    // firstStarted says the first job is running, releaseFirst lets it finish, and lastReady fires
    // on the first ready call.
    std::promise<void> firstStarted, releaseFirst;
    std::promise<void> lastReady;
    std::mutex mutex;
    Lines worked;
    int readies = 0;
    // A shared future can be waited on from inside the work function while the promise is set
    // here.
    auto release = releaseFirst.get_future().share();
    PreviewReader<std::string> reader(
        [&](const std::string& path) {
            {
                std::lock_guard lock(mutex);
                worked.push_back(path);
            }
            if (path == "first") {
                firstStarted.set_value();
                release.wait();
            }
            return "read " + path;
        },
        [&] {
            std::lock_guard lock(mutex);
            // Only the first ready call sets lastReady, because setting a promise twice would
            // throw.
            if (++readies == 1) lastReady.set_value();
        });
    reader.ask("first");
    // Waiting here makes "second" and "third" arrive while "first" is still busy.
    firstStarted.get_future().wait();
    reader.ask("second");
    reader.ask("third");
    // Nothing can be taken while the only job started is held.
    EXPECT_EQ(reader.take(), std::nullopt);
    releaseFirst.set_value();
    // The one ready call belongs to "third"; the result of "first" never reaches take.
    lastReady.get_future().wait();
    EXPECT_EQ(reader.take(), "read third");
    EXPECT_EQ(reader.take(), std::nullopt);  // once
    std::lock_guard lock(mutex);
    // "second" was superseded before it started, so it never ran.
    EXPECT_EQ(worked, (Lines{"first", "third"}));
    EXPECT_EQ(readies, 1);
}

}  // namespace
