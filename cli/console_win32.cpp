/*
 * Makes console output show text that is stored in the ANSI code page correctly. Consoles swaps a
 * ConsoleBuffer into cout and cerr when their handle is a console, and puts the old buffers back
 * when it is destroyed. A ConsoleBuffer collects bytes and flushes once kPiece of them are
 * pending. sync() converts the longest run of whole characters to UTF-16 with toWide() and writes
 * it with WriteConsoleW. A lead byte cut off at the end stays in pending_ for the next flush.
 */
#include "console_win32.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/code_page.h"

namespace ravelbox::cli {

namespace {

constexpr std::size_t kPiece = 16u << 10;

// How many of the bytes make whole characters of the ANSI code page.
std::size_t wholeCharacters(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) i += ::IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) ? 2 : 1;
    // Stepping two bytes at a lead byte overshoots by one only when the last byte is a lone lead
    // byte, and that byte is then left out: with 5 bytes ending in one, i reaches 6 and 4 bytes
    // are whole.
    return i > bytes.size() ? bytes.size() - 1 : bytes.size();
}

}  // namespace

ConsoleBuffer::ConsoleBuffer(HANDLE console) : console_(console) {}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
    // An eof argument only asks for a flush: not_eof on success, and c itself, which is eof, on
    // failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    pending_ += traits_type::to_char_type(c);
    if (pending_.size() >= kPiece && sync() != 0) return traits_type::eof();
    return c;
}

std::streamsize ConsoleBuffer::xsputn(const char* text, std::streamsize size) {
    pending_.append(text, static_cast<std::size_t>(size));
    // Returning 0 on a failed write makes the stream see that nothing went out.
    if (pending_.size() >= kPiece && sync() != 0) return 0;
    return size;
}

int ConsoleBuffer::sync() {
    const std::size_t whole = wholeCharacters(pending_);
    const std::wstring text = toWide(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        // The console gets at most kPiece UTF-16 units per call; a partial write goes on from
        // where it stopped, and zero written counts as failure so the loop cannot spin.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, kPiece));
        if (!::WriteConsoleW(console_, text.data() + done, size, &written, nullptr) || written == 0) return -1;
        done += written;
    }
    return 0;
}

Consoles::Consoles() {
    for (auto [stream, which] : {std::pair{&std::cout, STD_OUTPUT_HANDLE}, std::pair{&std::cerr, STD_ERROR_HANDLE}}) {
        const HANDLE handle = ::GetStdHandle(which);
        DWORD mode = 0;
        // Only a console has a console mode; a file, a pipe or NUL has none.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) continue;
        // Flushing first sends anything already buffered out through the old buffer before the
        // swap.
        stream->flush();
        auto buffer = std::make_unique<ConsoleBuffer>(handle);
        std::streambuf* old = stream->rdbuf(buffer.get());
        redirected_.push_back({stream, old, std::move(buffer)});
    }
}

Consoles::~Consoles() {
    for (Redirected& r : redirected_) {
        // The flush empties the console buffer through sync() before it is detached and then
        // destroyed along with redirected_.
        r.stream->flush();
        r.stream->rdbuf(r.old);
    }
}

}  // namespace ravelbox::cli
