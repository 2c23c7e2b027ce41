/*
 * Builds a short preview of a file from its first bytes and its size. A reader per known format
 * checks its signature and header and returns a picture's dimensions or a sound's, video's or MIDI
 * file's facts. A file of no known format is shown as text when it holds no stray control bytes,
 * else as a hex dump. The name's extension only decides what to say when a signature is absent or
 * its header fails. previewFile reads the head from disk and turns errors into a CannotShow
 * preview, and the Application part keeps in settings whether the preview is shown.
 */
#include "app/preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/application.h"
#include "platform/files.h"

namespace ravelbox::app {

namespace {

// Little-endian reads. Callers check that the bytes read lie within the head before calling.
std::uint32_t le16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
// Big-endian, as PNG, JPEG and MIDI headers store their numbers.
std::uint32_t be16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

std::string dimensions(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// "0:03.5", "1:02:03.0".
std::string duration(double seconds) {
    // Rounding to tenths comes first, so 59.96 s shows as 1:00.0 rather than 0:60.0, and 3723 s
    // gives 1:02:03.0.
    const auto tenths = static_cast<long long>(std::llround(seconds * 10));
    const long long h = tenths / 36000, m = tenths / 600 % 60, s = tenths / 10 % 60, t = tenths % 10;
    char text[40];
    if (h)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", h, m, s, t);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", m, s, t);
    return text;
}

// "25", "29.97".
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // Trailing zeros go, then a bare point: 25.00 becomes 25 and 29.50 becomes 29.5.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

Preview cannotShow(std::string reason) {
    return {PreviewKind::CannotShow, "Cannot show this file", {std::move(reason)}};
}

Preview damaged(const char* kind) { return cannotShow(std::string("The header of this ") + kind + " is damaged."); }

// What the header of each kind tells. Each takes the first bytes and the
// file's size; nothing when the header is damaged.
using Reader = std::optional<Preview> (*)(std::string_view head, std::uint64_t size);

// The preview stays a picture unless it has too many pixels or bytes, when it becomes Large with a
// note. The product is taken in 64 bits, so 65,536 by 65,536 does not wrap.
Preview picture(const char* kind, std::uint32_t width, std::uint32_t height, std::uint64_t size) {
    Preview p{PreviewKind::Picture, std::string(kind) + ", " + dimensions(width, height), {}, width, height};
    if (std::uint64_t{width} * height > kPreviewMaxPixels || size > kPreviewMaxPictureBytes) {
        p.kind = PreviewKind::Large;
        p.lines.push_back("Too large to show.");
    }
    return p;
}

std::optional<Preview> bmp(std::string_view b, std::uint64_t size) {
    if (b.size() < 26) return std::nullopt;
    const std::uint32_t header = le32(b, 14);
    // A 12-byte header holds 16-bit width and height. Any other header must be at least 40 bytes
    // and holds signed 32-bit ones.
    if (header == 12) {
        const std::uint32_t w = le16(b, 18), h = le16(b, 20);
        if (!w || !h) return std::nullopt;
        return picture("BMP picture", w, h, size);
    }
    if (header < 40) return std::nullopt;
    const auto w = static_cast<std::int32_t>(le32(b, 18)), h = static_cast<std::int32_t>(le32(b, 22));
    // A negative height is a picture stored top row first.
    if (w <= 0 || h == 0 || h == INT32_MIN) return std::nullopt;
    // The height is made positive here; INT32_MIN was refused above because its negation does not
    // fit.
    return picture("BMP picture", static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h), size);
}

std::optional<Preview> ico(std::string_view b, std::uint64_t size) {
    // The count sits at byte 4, and a 16-byte entry per picture follows from byte 6. All of these
    // bytes must be in head.
    const std::uint32_t count = b.size() >= 6 ? le16(b, 4) : 0;
    if (count == 0 || b.size() < 6 + 16 * std::size_t{count}) return std::nullopt;
    std::uint32_t w = 0, h = 0;
    std::string sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        if (b[at + 3] != 0) return std::nullopt;  // reserved
        // 0 stands for 256.
        const std::uint32_t ew = static_cast<unsigned char>(b[at]) ? static_cast<unsigned char>(b[at]) : 256;
        const std::uint32_t eh = static_cast<unsigned char>(b[at + 1]) ? static_cast<unsigned char>(b[at + 1]) : 256;
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(ew) + " x " + std::to_string(eh);
        // The largest picture by area gives the dimensions shown, while every picture's size is
        // listed.
        if (ew * eh > w * h) w = ew, h = eh;
    }
    Preview p = picture("ICO icon", w, h, size);
    p.lines.push_back(std::to_string(count) + (count == 1 ? " picture: " : " pictures: ") + sizes);
    return p;
}

std::optional<Preview> gif(std::string_view b, std::uint64_t size) {
    // Width and height are the two little-endian words after the six-byte signature, and a zero in
    // either means damage.
    if (b.size() < 10 || !le16(b, 6) || !le16(b, 8)) return std::nullopt;
    return picture("GIF picture", le16(b, 6), le16(b, 8), size);
}

std::optional<Preview> png(std::string_view b, std::uint64_t size) {
    // The first chunk, at byte 8, must be the header chunk with its fixed length. Width and height
    // follow big-endian and may not exceed INT32_MAX.
    if (b.size() < 24 || b.substr(8, 8) != std::string_view("\0\0\0\x0DIHDR", 8)) return std::nullopt;
    const std::uint32_t w = be32(b, 16), h = be32(b, 20);
    if (!w || !h || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
    return picture("PNG picture", w, h, size);
}

// The size is in the frame header (SOF), after whatever segments come first.
std::optional<Preview> jpeg(std::string_view b, std::uint64_t size) {
    // Bytes 0 and 1 are the start marker the signature matched, so scanning begins at the next
    // marker.
    std::size_t at = 2;  // the next marker's 0xFF
    for (;;) {
        if (at >= b.size() || static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
        while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;  // fill bytes
        // A marker byte and its two length bytes must be in head.
        if (at + 3 > b.size()) return std::nullopt;
        const auto marker = static_cast<unsigned char>(b[at]);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before
        // The length counts its own two bytes but not the marker byte, hence the jump to
        // at+1+length at the end of the loop.
        const std::uint32_t length = be16(b, at + 1);
        if (length < 2) return std::nullopt;
        // Frame headers are C0 to CF, except C4, C8 and CC, which share the range but are other
        // segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 8 > b.size()) return std::nullopt;
            // After the length come one byte of sample precision, then height and width, both
            // big-endian.
            const std::uint32_t h = be16(b, at + 4), w = be16(b, at + 6);
            if (!w || !h) return std::nullopt;
            return picture("JPEG picture", w, h, size);
        }
        at += 1 + length;
    }
}

// Names the coding of a WAV format tag. It returns nullptr for tags not listed, and the caller
// then shows the tag as a number.
const char* waveCoding(std::uint32_t tag) {
    switch (tag) {
        case 1:
            return "PCM";
        case 2:
            return "Microsoft ADPCM";
        case 3:
            return "floating point";
        case 6:
            return "A-law";
        case 7:
            return "mu-law";
        case 0x11:
            return "IMA ADPCM";
        case 0x55:
            return "MP3";
        default:
            return nullptr;
    }
}

std::optional<Preview> wav(std::string_view b, std::uint64_t size) {
    std::optional<std::string_view> format;
    std::optional<std::uint64_t> dataBytes;
    // Chunks follow the 12-byte RIFF header, each an id, a length and data padded to an even size.
    // The walk stops at the end of head or once both the format and data chunks are found.
    for (std::size_t at = 12; at + 8 <= b.size() && !(format && dataBytes);) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t length = le32(b, at + 4);
        // The format chunk is cut to what head holds; whether it has 16 bytes is checked below.
        if (id == "fmt ") format = b.substr(at + 8, std::min<std::size_t>(length, b.size() - at - 8));
        // A header written before its length was known may say more than the file holds.
        if (id == "data") dataBytes = std::min<std::uint64_t>(length, size - std::min<std::uint64_t>(size, at + 8));
        // A "fmt " chunk of length 16 at byte 12 puts the next id at 36, and an odd length of 17
        // would put it at 38.
        at += 8 + std::size_t{length} + (length & 1);
    }
    if (!format || format->size() < 16) return std::nullopt;
    std::uint32_t tag = le16(*format, 0);
    const std::uint32_t channels = le16(*format, 2), rate = le32(*format, 4), byteRate = le32(*format, 8),
                        bits = le16(*format, 14);
    if (tag == 0xFFFE && format->size() >= 26) tag = le16(*format, 24);  // the extensible form names its coding
    // byteRate divides the data length below, so zero is refused as damage.
    if (!channels || !rate || !byteRate) return std::nullopt;
    Preview p{PreviewKind::Facts, "WAV sound", {}};
    // The length is data bytes over bytes a second: 176,400 bytes at 176,400 a second gives
    // 0:01.0.
    if (dataBytes) p.lines.push_back("Length: " + duration(static_cast<double>(*dataBytes) / byteRate));
    p.lines.push_back("Rate: " + std::to_string(rate) + " Hz");
    p.lines.push_back("Channels: " + std::to_string(channels) +
                      (channels == 1   ? " (mono)"
                       : channels == 2 ? " (stereo)"
                                       : ""));
    const char* coding = waveCoding(tag);
    p.lines.push_back("Coding: " + (coding ? std::string(coding) : "format " + std::to_string(tag)) +
                      (bits ? ", " + std::to_string(bits) + " bits" : std::string()));
    return p;
}

// The main header (avih) is the first thing in the header list.
std::optional<Preview> avi(std::string_view b, std::uint64_t) {
    // The file must have the RIFF header, then a LIST of type hdrl whose first chunk is avih with
    // at least 40 bytes of data from byte 32. All of this must lie within head.
    if (b.size() < 32 + 40 || b.substr(12, 4) != "LIST" || b.substr(20, 4) != "hdrl" || b.substr(24, 4) != "avih" ||
        le32(b, 28) < 40)
        return std::nullopt;
    // These are avih fields at fixed offsets from byte 32: microseconds a frame, then total frames
    // at +16, streams at +24, and width and height at +32 and +36.
    const std::uint32_t usPerFrame = le32(b, 32), frames = le32(b, 48), streams = le32(b, 56), w = le32(b, 64),
                        h = le32(b, 68);
    Preview p{PreviewKind::Facts, "AVI video", {}};
    if (w && h) p.lines.push_back("Size: " + dimensions(w, h));
    if (usPerFrame) {
        // 40,000 microseconds a frame gives 25 frames a second, and 250 such frames last 0:10.0.
        p.lines.push_back("Length: " + duration(static_cast<double>(frames) * usPerFrame / 1e6));
        p.lines.push_back("Rate: " + decimal(1e6 / usPerFrame) + " frames a second");
    }
    p.lines.push_back("Frames: " + std::to_string(frames));
    p.lines.push_back("Streams: " + std::to_string(streams));
    return p;
}

std::optional<Preview> midiAt(std::string_view b, std::size_t at) {
    // The MThd header needs a length of at least 6, then format, track count and division, all
    // big-endian.
    if (b.size() < at + 14 || b.substr(at, 4) != "MThd" || be32(b, at + 4) < 6) return std::nullopt;
    const std::uint32_t format = be16(b, at + 8), tracks = be16(b, at + 10), division = be16(b, at + 12);
    // Formats above 2 would index past kFormats, and zero tracks or a zero division mean damage.
    if (format > 2 || !tracks || !division) return std::nullopt;
    constexpr const char* kFormats[] = {"0 (one track)", "1 (tracks played together)", "2 (tracks played apart)"};
    Preview p{PreviewKind::Facts, "MIDI music", {}};
    p.lines.push_back(std::string("Format: ") + kFormats[format]);
    // With the top bit set, 0xE728 gives 256 - 231 = 25 frames a second and 40 ticks a frame.
    // Without it, the word counts ticks a quarter note.
    p.lines.push_back("Tracks: " + std::to_string(tracks));
    if (division & 0x8000)  // frames a second (as a negative byte) and ticks a frame
        p.lines.push_back("Timing: " + std::to_string(256 - (division >> 8)) + " frames a second, " +
                          std::to_string(division & 0xFF) + " ticks a frame");
    else
        p.lines.push_back("Timing: " + std::to_string(division) + " ticks a quarter note");
    return p;
}

std::optional<Preview> midi(std::string_view b, std::uint64_t) { return midiAt(b, 0); }
// RIFF MIDI: the standard file in a "data" chunk.
std::optional<Preview> rmid(std::string_view b, std::uint64_t) {
    // After the 12-byte RIFF header come the data chunk's id and length, so the standard file
    // starts at byte 20.
    if (b.size() < 20 || b.substr(12, 4) != "data") return std::nullopt;
    return midiAt(b, 20);
}

// One recognised kind: its signature at magicAt, the reader for its header, and up to four
// lowercase extensions with the rest left empty.
struct Kind {
    const char* name;
    std::string_view magic;
    std::size_t magicAt;
    Reader read;
    std::array<std::string_view, 4> extensions;
};

using namespace std::string_view_literals;
// Order matters, because previewOf promises the first kind listing the name's extension and tries
// signatures in this order. GIF and MIDI appear twice under one name, so either entry counts as
// the promised kind.
constexpr Kind kKinds[] = {
    {"BMP picture", "BM"sv, 0, bmp, {"bmp", "dib"}},
    {"ICO icon", "\0\0\1\0"sv, 0, ico, {"ico"}},
    {"GIF picture", "GIF87a"sv, 0, gif, {"gif"}},
    {"GIF picture", "GIF89a"sv, 0, gif, {}},
    {"JPEG picture", "\xFF\xD8\xFF"sv, 0, jpeg, {"jpg", "jpeg", "jpe", "jfif"}},
    {"PNG picture", "\x89PNG\r\n\x1A\n"sv, 0, png, {"png"}},
    {"WAV sound", "WAVE"sv, 8, wav, {"wav"}},
    {"AVI video", "AVI "sv, 8, avi, {"avi"}},
    {"MIDI music", "MThd"sv, 0, midi, {"mid", "midi"}},
    {"MIDI music", "RMID"sv, 8, rmid, {"rmi"}},
};

bool startsKind(std::string_view head, const Kind& kind) {
    // Signatures at byte 8 belong to RIFF files, which must also start with RIFF.
    if (kind.magicAt == 8 && head.substr(0, 4) != "RIFF") return false;
    return head.size() >= kind.magicAt + kind.magic.size() &&
           head.substr(kind.magicAt, kind.magic.size()) == kind.magic;
}

// Only ASCII letters are lowered, and only the part after the last dot counts: a.tar.GZ gives gz.
// A name with no dot gives an empty extension.
std::string lowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// Text: no control characters but line ends, tabs, form feeds and DOS's end-of-file mark.
bool looksLikeText(std::string_view head) {
    // Bytes from 0x80 up pass, so UTF-8 counts as text, while a single other control byte makes
    // the head binary.
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && u != 0x1A;
    });
}

Preview text(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);  // UTF-8's byte order mark
    Preview p{PreviewKind::Text, "Text", {}};
    // Lines end at LF, with a CR before it dropped. At most kPreviewTextLines are kept, and a last
    // line without LF still counts.
    while (!head.empty() && p.lines.size() < kPreviewTextLines) {
        const auto end = head.find('\n');
        std::string_view line = head.substr(0, end);
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > kPreviewLineWidth) {
            std::size_t cut = kPreviewLineWidth;
            // Not inside a UTF-8 character.
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
            p.lines.push_back(std::string(line.substr(0, cut)) + "...");
        } else {
            p.lines.emplace_back(line);
        }
    }
    return p;
}

// "0000  4D 5A 90 00 03 00 00 00  04 00 00 00 FF FF 00 00  MZ..............".
Preview hex(std::string_view head, std::uint64_t size) {
    // At most kPreviewHexBytes are shown, and the heading says All only when head holds the whole
    // file.
    head = head.substr(0, std::min<std::size_t>(head.size(), kPreviewHexBytes));
    Preview p{PreviewKind::Bytes,
              head.size() == size ? "All " + readableSize(size)
                                  : "The first " + std::to_string(head.size()) + " bytes of " + readableSize(size),
              {}};
    for (std::size_t row = 0; row < head.size(); row += 16) {
        char line[96];
        // Each row has four hex digits of offset, a space before each group of eight, and three
        // characters per byte. A short last row is padded with spaces so the printable column
        // lines up.
        int at = std::snprintf(line, sizeof line, "%04zX ", row);
        std::string shown;
        for (std::size_t i = row; i < row + 16; ++i) {
            if (i % 8 == 0) line[at++] = ' ';
            if (i < head.size()) {
                const auto u = static_cast<unsigned char>(head[i]);
                at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X ", u);
                // Only printable ASCII is shown as itself, and anything else as a dot.
                shown += u >= 0x20 && u < 0x7F ? static_cast<char>(u) : '.';
            } else {
                at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "   ");
            }
        }
        p.lines.push_back(std::string(line, static_cast<std::size_t>(at)) + " " + shown);
    }
    return p;
}

}  // namespace

Preview previewOf(std::string_view head, std::uint64_t size, std::string_view name) {
    // An empty file is reported as such before any kind is tried.
    if (size == 0) return {PreviewKind::Text, "Empty file", {}};
    // The kind the name's extension promises, if any.
    const std::string extension = lowerExtension(name);
    const Kind* promised = nullptr;
    // The first kind listing the extension is the promised one. The empty check keeps the empty
    // padding entries from matching a name with no extension.
    for (const Kind& kind : kKinds)
        if (!promised && !extension.empty() &&
            std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end())
            promised = &kind;
    // Each matching signature's reader is tried in turn. A failure falls through to the next kind,
    // then to text or hex, unless the name promised that kind, in which case the file is called
    // damaged.
    for (const Kind& kind : kKinds) {
        if (!startsKind(head, kind)) continue;
        if (std::optional<Preview> p = kind.read(head, size)) return std::move(*p);
        // A few bytes alike may be chance ("BM" starts many a text); the name tells.
        if (promised && std::string_view(promised->name) == kind.name) return damaged(kind.name);
    }
    // A promised kind whose signature is absent is never shown as text or bytes.
    if (promised) return cannotShow("Its name says " + std::string(promised->name) + ", but it does not start as one.");
    // Only the first 64 KiB decide whether the head is text.
    if (looksLikeText(head.substr(0, std::min(head.size(), std::size_t{64} * 1024)))) return text(head);
    return hex(head, size);
}

Preview previewFile(const std::string& path) {
    try {
        const std::optional<FileStatus> status = fileStatus(path);
        // A path with no status is missing, and a folder cannot be previewed.
        if (!status) return {PreviewKind::Missing, "The file is missing", {path}};
        if (status->directory) return cannotShow("It is a folder.");
        InputFile file(path);
        // Reads at most kPreviewHead bytes, looping because a read may return fewer. A zero read
        // ends early, and head keeps what came.
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kPreviewHead)), '\0');
        std::size_t got = 0;
        while (got < head.size())
            if (const std::size_t n = file.read(head.data() + got, head.size() - got); n > 0)
                got += n;
            else
                break;
        head.resize(got);
        // The file's whole size is passed, not the bytes read, so headings and WAV lengths speak
        // of the whole file.
        return previewOf(head, file.size(), namePart(path));
    } catch (const FileError& e) {
        Preview p = cannotShow(e.what());
        // A FileError's reason, when it has one, becomes a second line.
        if (!e.reason().empty()) p.lines.push_back(e.reason());
        return p;
    } catch (const std::exception& e) {
        return cannotShow(e.what());
    }
}

// For a picture whose header read well but which the face could not decode: its heading becomes
// the first line under the CannotShow heading.
Preview undecodable(const Preview& picture) {
    Preview p = cannotShow("Its picture cannot be decoded.");
    p.lines.insert(p.lines.begin(), picture.heading);
    return p;
}

// ---------------------------------------------------------------- the application's part

bool Application::previewShown() const { return settings_.value(kPreviewKey) == "1"; }

void Application::togglePreview() {
    // Stored as "1" or "0"; any other stored value reads as hidden.
    settings_.setValue(kPreviewKey, previewShown() ? "0" : "1");
    view_.commandsChanged();
}

std::string Application::previewPath() const {
    // Only with exactly one row selected; otherwise the path is empty, meaning no preview.
    return previewShown() && selected_.size() == 1 ? project().entries()[selected_.front()].path : std::string();
}

}  // namespace ravelbox::app
