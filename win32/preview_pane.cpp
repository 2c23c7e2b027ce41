/*
 * Shows a file's preview in a child window. Reading happens off the window's thread: the reader
 * runs read, which classifies the file with app::previewFile and decodes pictures through WIC,
 * then its callback posts kRead. The procedure answers kRead with showRead, which takes the result
 * and hands it to show; show keeps it, sets the heading as window text and invalidates, and paint
 * draws from what was kept. showFile ignores a path it already asked for, and an empty path clears
 * straight back to the Missing preview without asking the reader.
 */
#include "preview_pane.h"

#include <wincodec.h>

#include <algorithm>

#include "control_names.h"
#include "platform/code_page.h"

namespace ravelbox::win32 {

namespace {

constexpr const wchar_t* kClass = L"RavelboxPreview";
// Posted by the reader's thread: a read is ready to be taken.
constexpr UINT kRead = WM_APP + 1;

// Owns one interface pointer and releases it when it leaves scope; operator& hands out the raw
// pointer's address so that COM out-parameters such as IID_PPV_ARGS and GetFrame fill it directly.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

// COM on the reader's thread, for as long as it reads.
struct ComThread {
    // Only a successful initialization is matched by CoUninitialize; if it fails, decode returns
    // nothing and the file shows as undecodable.
    const bool ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ~ComThread() {
        if (ok) CoUninitialize();
    }
};

// The picture's pixels as premultiplied BGRA, laid over background so that
// the drawing needs no alpha blending. Empty when WIC cannot decode it.
std::vector<std::uint32_t> decode(const std::wstring& path, UINT& width, UINT& height, COLORREF background) {
    // Initialized once per thread, on that thread's first decode, and uninitialized when the
    // thread exits.
    static thread_local ComThread com;
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    if (!com.ok ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder)))
        return {};
    // An icon holds several sizes; the preview's heading tells the largest.
    UINT frames = 0, best = 0;
    // For anything but an icon, frames stays 0, the loop is skipped and best stays 0, the first
    // frame. For an icon with 16x16, 48x48 and 32x32 frames the areas are 256, 2304 and 1024, so
    // best is 1; on equal areas the earlier frame stays, since the test is strictly greater.
    GUID container{};
    if (SUCCEEDED(decoder->GetContainerFormat(&container)) && container == GUID_ContainerFormatIco)
        decoder->GetFrameCount(&frames);
    std::uint64_t area = 0;
    for (UINT i = 0; i < frames; ++i) {
        Com<IWICBitmapFrameDecode> each;
        UINT w = 0, h = 0;
        if (SUCCEEDED(decoder->GetFrame(i, &each)) && SUCCEEDED(each->GetSize(&w, &h)) && std::uint64_t{w} * h > area)
            area = std::uint64_t{w} * h, best = i;
    }
    // The pixel limit is checked before the buffer is allocated; a picture over it comes back
    // empty, the same as one WIC cannot read.
    if (FAILED(decoder->GetFrame(best, &frame)) || FAILED(frame->GetSize(&width, &height)) ||
        std::uint64_t{width} * height > app::kPreviewMaxPixels || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return {};
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(pixels.data()))))
        return {};
    // Ordered blue, green, red so that back[c] matches the channel in byte c of a BGRA pixel.
    const std::uint32_t back[] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (std::uint32_t& p : pixels) {
        // Because the colour is premultiplied, blending is colour plus background times (255 -
        // alpha) / 255. Example: alpha 128, premultiplied red 100, background red 255 gives 100 +
        // 255 * 127 / 255 = 227; alpha 0 gives the background exactly. The alpha byte of the
        // result is left 0, which BI_RGB drawing ignores.
        const std::uint32_t transparent = 255 - (p >> 24);
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= std::min<std::uint32_t>(255, (p >> (8 * c) & 0xFF) + back[c] * transparent / 255) << (8 * c);
        p = out;
    }
    return pixels;
}

}  // namespace

// The pane is created zero-sized and without WS_VISIBLE. Passing this as the create parameter lets
// procedure bind the pane at WM_NCCREATE, before CreateWindowExW returns. The reader's callback
// captures only the window handle, and it posts rather than sends, so the result is handled on the
// window's thread.
PreviewPane::PreviewPane(HWND parent, int id) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kClass;
    RegisterClassExW(&type);  // fails harmlessly once registered
    window_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClass, L"", WS_CHILD, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    setName(window_, L"pnPreview");
    reader_ = std::make_unique<app::PreviewReader<Read>>(&PreviewPane::read,
                                                         [window = window_] { PostMessageW(window, kRead, 0, 0); });
    show({app::PreviewKind::Missing, app::kNoPreview, {}});
}

// The reader first: its thread may be about to post to this pane.
PreviewPane::~PreviewPane() { reader_.reset(); }

// Runs on the reader's thread. The background passed to decode is the same system colour paint
// fills with, so blended pictures match the pane. A picture that fails to decode becomes
// undecodable with a zero size, so paint falls back to its lines.
PreviewPane::Read PreviewPane::read(const std::string& path) {
    Read r{app::previewFile(path), {}, 0, 0};
    if (r.preview.kind != app::PreviewKind::Picture) return r;
    r.pixels = decode(toWide(path), r.width, r.height, GetSysColor(COLOR_WINDOW));
    if (r.pixels.empty()) {
        r.preview = app::undecodable(r.preview);
        r.width = r.height = 0;
    }
    return r;
}

// A new path leaves the old picture shown until showRead replaces it.
void PreviewPane::showFile(const std::string& path) {
    if (path == path_) return;
    path_ = path;
    if (!path.empty()) {
        reader_->ask(path);
        return;
    }
    pixels_.clear();
    width_ = height_ = 0;
    show({app::PreviewKind::Missing, app::kNoPreview, {}});
}

// When take yields nothing, what is shown stays as it is.
void PreviewPane::showRead() {
    std::optional<Read> r = reader_->take();
    if (!r) return;
    pixels_ = std::move(r->pixels);
    width_ = r->width;
    height_ = r->height;
    show(std::move(r->preview));
}

void PreviewPane::show(app::Preview preview) {
    shown_ = std::move(preview);
    // The heading is the pane's text, as tools that read windows see it.
    SetWindowTextW(window_, toWide(shown_.heading).c_str());
    // The erase this asks for is skipped by WM_ERASEBKGND; paint fills the whole client area
    // instead.
    InvalidateRect(window_, nullptr, TRUE);
}

// The heading on top; under it the picture, scaled down to fit and centred,
// or the lines, in a fixed font for a text and for bytes.
void PreviewPane::paint(HDC dc) const {
    RECT client;
    GetClientRect(window_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const int margin = scaled(window_, 4);
    InflateRect(&client, -margin, -margin);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(window_), WM_GETFONT, 0, 0));
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring heading = toWide(shown_.heading);
    RECT text = client;
    // DT_CALCRECT only measures the wrapped heading and may narrow the rectangle, so right is
    // restored before drawing; rest starts a margin below the heading's measured bottom.
    DrawTextW(dc, heading.c_str(), static_cast<int>(heading.size()), &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    text.right = client.right;
    DrawTextW(dc, heading.c_str(), static_cast<int>(heading.size()), &text, DT_WORDBREAK | DT_NOPREFIX);
    RECT rest{client.left, text.bottom + margin, client.right, client.bottom};
    if (!pixels_.empty() && rest.right > rest.left && rest.bottom > rest.top) {
        // Pictures are only ever shrunk. Example: 200x100 room for a 400x100 picture gives scale
        // min(1, 0.5, 1) = 0.5, so it is drawn 200x50 with a vertical offset of (100 - 50) / 2 =
        // 25. Each side is at least one pixel.
        const double scale =
            std::min({1.0, double(rest.right - rest.left) / width_, double(rest.bottom - rest.top) / height_});
        const int w = std::max(1, static_cast<int>(width_ * scale)), h = std::max(1, static_cast<int>(height_ * scale));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(width_);
        info.bmiHeader.biHeight = -static_cast<LONG>(height_);  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetStretchBltMode(dc, HALFTONE);
        // HALFTONE stretching needs the brush origin reset after the mode is set.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchDIBits(dc, rest.left + (rest.right - rest.left - w) / 2, rest.top + (rest.bottom - rest.top - h) / 2, w,
                      h, 0, 0, static_cast<int>(width_), static_cast<int>(height_), pixels_.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
    } else if (!shown_.lines.empty()) {
        // Lines are drawn only when there are no pixels. Text and Bytes use the fixed font and do
        // not wrap, so columns stay aligned; other kinds wrap at the pane's width.
        std::wstring lines;
        for (const std::string& line : shown_.lines) lines += toWide(line) + L"\r\n";
        const bool fixed = shown_.kind == app::PreviewKind::Text || shown_.kind == app::PreviewKind::Bytes;
        if (fixed) SelectObject(dc, fixedFont_.get());
        DrawTextW(dc, lines.c_str(), static_cast<int>(lines.size()), &rest,
                  DT_NOPREFIX | DT_EXPANDTABS | (fixed ? 0 : DT_WORDBREAK));
    }
    // Restores the original font whether or not the fixed font replaced the first one.
    SelectObject(dc, old);
}

LRESULT CALLBACK PreviewPane::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find no pane and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto* pane = static_cast<PreviewPane*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
        pane->window_ = window;
    }
    auto* pane = reinterpret_cast<PreviewPane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!pane) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE: {
            // The dialog's font, in a fixed pitch of the same height.
            LOGFONTW font{};
            // The copied LOGFONT keeps the parent's height and weight; only the pitch and face
            // change. fixedFont_ owns the result.
            const auto shown = reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
            GetObjectW(shown ? shown : GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
            font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            lstrcpynW(font.lfFaceName, L"Consolas", LF_FACESIZE);
            pane->fixedFont_.reset(CreateFontIndirectW(&font));
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            pane->paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        // Painting into the DC it is given lets the pane be printed or captured without being on
        // screen.
        case WM_PRINTCLIENT:
            pane->paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint fills it
        case WM_SIZE:
            // The heading's wrapping, the scale and the centring all depend on the size, so a
            // resize repaints everything without erasing first.
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case kRead:
            pane->showRead();
            return 0;
        case WM_NCDESTROY:
            // Later messages find no pane and go to the default procedure.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace ravelbox::win32
