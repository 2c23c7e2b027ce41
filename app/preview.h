#pragma once
// What the preview pane shows of the selected file, without a toolkit: the
// file's kind and what its header tells, read from its first bytes only, so
// that any file, however large, is previewed at once. Pictures are decoded
// and drawn by the face (QImageReader, WIC), and only when this says they may.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ravelbox::app {

enum class PreviewKind {
    Missing,     // nothing is at the path
    Picture,     // the face decodes the file and draws it scaled to fit
    Large,       // a picture too large to decode for a look: its size only
    Text,        // lines: the first lines
    Facts,       // a sound, a video, music: lines tell what the header says
    Bytes,       // lines: the first bytes in hex
    CannotShow,  // unreadable, a damaged header, or not the kind its name says
};

struct Preview {
    PreviewKind kind = PreviewKind::Missing;
    std::string heading;             // "PNG picture, 640 x 480 pixels", "The file is missing", ...
    std::vector<std::string> lines;  // the text, hex or facts under the heading
    std::uint32_t width = 0;         // a picture's, in pixels
    std::uint32_t height = 0;
};

// The most a preview reads of a file.
inline constexpr std::size_t kPreviewHead = std::size_t{256} * 1024;
// The largest picture a face decodes: 64 MiB of pixels, read from at most 64 MiB.
inline constexpr std::uint64_t kPreviewMaxPixels = std::uint64_t{4096} * 4096;
inline constexpr std::uint64_t kPreviewMaxPictureBytes = std::uint64_t{64} * 1024 * 1024;
// A text's first lines, each cut at a width; a file's first bytes in hex.
inline constexpr std::size_t kPreviewTextLines = 40;
inline constexpr std::size_t kPreviewLineWidth = 200;
inline constexpr std::size_t kPreviewHexBytes = 256;

// What the pane says when no single row is selected.
inline constexpr const char* kNoPreview = "Select a file in the list to see it here.";

// Reads the start of the file at path and says what it is. Never throws:
// what cannot be read becomes a CannotShow preview with the reason.
Preview previewFile(const std::string& path);
// The same from the first bytes (head) of a file of size bytes; name gives
// the kind its extension promises.
Preview previewOf(std::string_view head, std::uint64_t size, std::string_view name);
// What the face shows when it cannot decode a picture previewOf let it draw.
Preview undecodable(const Preview& picture);

// Runs the reading of previews on a thread of its own, so that the window
// never waits for a disk. ask() hands it a file; a newer file replaces one not
// yet begun. work runs on that thread; ready() is called there after each
// result, to wake the window's thread, which then take()s it. A result that
// a newer request has overtaken is dropped.
template <class Result>
class PreviewReader {
public:
    PreviewReader(std::function<Result(const std::string& path)> work, std::function<void()> ready)
        : work_(std::move(work)), ready_(std::move(ready)), thread_([this] { loop(); }) {}
    // Waits for the work running; drops a request still waiting.
    ~PreviewReader() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    PreviewReader(const PreviewReader&) = delete;
    PreviewReader& operator=(const PreviewReader&) = delete;

    void ask(std::string path) {
        {
            std::lock_guard lock(mutex_);
            waiting_ = std::move(path);
            ++asked_;
            done_.reset();
        }
        wake_.notify_one();
    }
    // The result for the newest request, once, if it is ready.
    std::optional<Result> take() {
        std::lock_guard lock(mutex_);
        std::optional<Result> result = std::move(done_);
        done_.reset();
        return result;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_) return;
            const std::string path = std::move(*waiting_);
            waiting_.reset();
            const std::uint64_t ticket = asked_;
            lock.unlock();
            std::optional<Result> result;
            try {
                result = work_(path);
            } catch (const std::exception&) {
                // Nothing to show; the next request tries again.
            }
            lock.lock();
            if (!result || ticket != asked_) continue;
            done_ = std::move(result);
            lock.unlock();
            ready_();
            lock.lock();
        }
    }

    std::function<Result(const std::string&)> work_;
    std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> waiting_;
    std::uint64_t asked_ = 0;
    std::optional<Result> done_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace ravelbox::app
