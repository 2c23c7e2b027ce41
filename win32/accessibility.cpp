/*
 * Puts an IAccessible object in front of the system's accessible object for chosen controls, so
 * screen readers get names, descriptions, items and roles from callbacks here. readable(control)
 * creates the control's Readable on first use, keeps it through a window property, and subclasses
 * the control. For each WM_GETOBJECT request for the client object, the subclass hands out a new
 * ReadableObject that holds only a weak pointer to the Readable. At WM_NCDESTROY the subclass, the
 * property and the Readable are removed, and objects readers still hold fall back to the system's
 * answers. The public functions fill in the callbacks for the main, compile, script-block and
 * About windows.
 */
#include "accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "resource.h"
#include "window_parts.h"

namespace ravelbox::win32 {

namespace {

// What a control tells beyond the system's object. Unset: the system's answer.
struct Readable {
    // Callbacks run at each request, so an answer follows the control's current contents.
    std::function<std::wstring()> name, description;
    // Its items (a list's rows, a toolbar's buttons) as children 1 to count.
    std::function<long()> count;
    // Both take the 1-based child id that readers use for an item.
    std::function<std::wstring(long child)> itemName, itemDescription;
    // Zero means no role of its own; get_accRole then keeps the system's result.
    long itemRole = 0;
};

// Lets system_ release the system's object exactly once, when this object is deleted.
struct ReleaseDeleter {
    void operator()(IUnknown* object) const { object->Release(); }
};

// A VT_I4 of CHILDID_SELF means the control itself, not one of its items.
bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's accessible object of a control with a Readable's answers in
// front. The Readable goes with the control; an object a reader still holds
// afterwards answers as the system's.
class ReadableObject final : public IAccessible, public IOleWindow {
public:
    // Takes over the one reference that CreateStdAccessibleObject gave for system; system_
    // releases it.
    ReadableObject(HWND control, IAccessible* system, std::weak_ptr<const Readable> readable)
        : control_(control), system_(system), readable_(std::move(readable)) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // IDispatch maps to the IAccessible part, since IAccessible derives from IDispatch.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (iid == IID_IOleWindow) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // COM rule: each interface handed out carries a reference that the caller releases.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        // The destructor is private, so the last Release is the only way to delete the object.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IOleWindow: which window the object is of.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return system_->GetTypeInfoCount(count); }
    // Every IDispatch call goes to the system's object unchanged.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* wrongArgument) override {
        return system_->Invoke(id, iid, locale, flags, parameters, result, exception, wrongArgument);
    }

    // IAccessible: the names, descriptions and items are ours where given; an
    // item's description is ours before the system's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Once the control is destroyed, lock yields null and every answer is the system's.
        const auto readable = readable_.lock();
        if (readable) {
            if (isSelf(child) && readable->name) return answer(readable->name(), name);
            if (isItem(*readable, child) && readable->itemName) return answer(readable->itemName(child.lVal), name);
        }
        return system_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        const auto readable = readable_.lock();
        if (readable) {
            if (isSelf(child) && readable->description) {
                const std::wstring text = readable->description();
                // An empty description of the control falls through to the system's description
                // rather than answering nothing.
                if (!text.empty()) return answer(text, description);
            }
            if (isItem(*readable, child) && readable->itemDescription)
                return answer(joined(readable->itemDescription(child.lVal), systemText(child)), description);
        }
        return system_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        const auto readable = readable_.lock();
        // The null check comes after the fallback, so the system handles a null pointer its own
        // way.
        if (!readable || !readable->count) return system_->get_accChildCount(count);
        if (!count) return E_POINTER;
        *count = readable->count();
        return S_OK;
    }
    // The items are parts of the control, not objects of their own.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        const auto readable = readable_.lock();
        if (!readable || !isItem(*readable, child)) return system_->get_accChild(child, object);
        if (!object) return E_POINTER;
        *object = nullptr;
        // S_FALSE with a null object tells the reader that the item is a simple element, reached
        // through this object by its child id.
        return S_FALSE;
    }
    // Where the system knows no items (Wine), their role is ours.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        // The system is asked first; the own role is used only when it fails for an item and a
        // role is set.
        const HRESULT result = system_->get_accRole(child, role);
        const auto readable = readable_.lock();
        if (SUCCEEDED(result) || !role || !readable || !isItem(*readable, child) || !readable->itemRole) return result;
        role->vt = VT_I4;
        role->lVal = readable->itemRole;
        return S_OK;
    }

    // The rest is the system's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return system_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return system_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return system_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return system_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

private:
    ~ReadableObject() = default;

    static bool isItem(const Readable& readable, const VARIANT& child) {
        // Items run from 1 to count(); count is asked each time, so removed rows stop being items,
        // and 0 or negatives never are.
        return readable.count && child.vt == VT_I4 && child.lVal > 0 && child.lVal <= readable.count();
    }
    // The system's description of an item, if it has one (a row's other columns).
    std::wstring systemText(const VARIANT& child) const {
        BSTR text = nullptr;
        // Any result but S_OK, S_FALSE included, or a null string gives an empty text.
        if (system_->get_accDescription(child, &text) != S_OK || !text) return {};
        // Copied by length, then freed, since the caller owns the returned BSTR.
        std::wstring result(text, SysStringLen(text));
        SysFreeString(text);
        return result;
    }
    static std::wstring joined(std::wstring first, const std::wstring& second) {
        if (!first.empty() && !second.empty()) first += L", ";
        return first + second;
    }
    // Nothing to tell is S_FALSE, as for an item without a description.
    static HRESULT answer(const std::wstring& text, BSTR* out) {
        // An empty text answers S_FALSE with a null string; a failed allocation answers
        // E_OUTOFMEMORY.
        if (!out) return E_POINTER;
        if (text.empty()) {
            *out = nullptr;
            return S_FALSE;
        }
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // Starts at 1 for its creator, who releases it once LresultFromObject holds its own reference.
    LONG references_ = 1;
    HWND control_;
    std::unique_ptr<IAccessible, ReleaseDeleter> system_;
    std::weak_ptr<const Readable> readable_;
};

// Name of the window property that holds the heap shared_ptr of the control's Readable.
constexpr wchar_t kReadableProperty[] = L"Readable";

// Answers a reader's request for the control's object (WM_GETOBJECT); the
// control owns its Readable until it is destroyed.
LRESULT CALLBACK readableProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // data is the same heap shared_ptr that readable() stored as the property.
    auto* readable = reinterpret_cast<std::shared_ptr<Readable>*>(data);
    // Compared as DWORD so that OBJID_CLIENT, a negative 32-bit value, matches whatever the upper
    // bits of lParam hold.
    if (message == WM_GETOBJECT && static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
        IAccessible* system = nullptr;
        // If the system object cannot be created, the message goes on to the control's usual
        // handling.
        if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&system)))) {
            auto* object = new ReadableObject(control, system, *readable);
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(object));
            // LresultFromObject holds its own reference, so releasing this one leaves the object
            // alive while the reader holds it.
            object->Release();
            return result;
        }
    }
    // Every other message passes through; on WM_NCDESTROY the control's own teardown runs before
    // the cleanup below.
    const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, readableProcedure, 0);
        RemovePropW(control, kReadableProperty);
        // Deleting the heap shared_ptr drops the only strong owner, so objects still held by
        // readers find lock() empty.
        delete readable;
    }
    return result;
}

// The control's Readable, which its window property finds again.
Readable& readable(HWND control) {
    // One Readable per control: later calls return the same one, so callers can set different
    // fields in turn.
    auto* data = static_cast<std::shared_ptr<Readable>*>(GetPropW(control, kReadableProperty));
    if (!data) {
        // On first use the heap shared_ptr is stored both as the property and as the subclass
        // data, and lives until WM_NCDESTROY.
        data = new std::shared_ptr<Readable>(std::make_shared<Readable>());
        SetPropW(control, kReadableProperty, data);
        SetWindowSubclass(control, readableProcedure, 0, reinterpret_cast<DWORD_PTR>(data));
    }
    return **data;
}

// A label's text as it reads: without the '&' that marks its letter ("&&" is one '&').
std::wstring withoutMnemonic(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips each '&' and keeps the character after it, so "&&Save &As" reads "&Save As"; a
        // trailing '&' is dropped.
        if (text[i] == L'&' && ++i == text.size()) break;
        out += text[i];
    }
    return out;
}

void nameByLabel(HWND field, HWND label) {
    // The label's text is read at each request, so the name follows any change to the label.
    readable(field).name = [label] { return withoutMnemonic(windowText(label)); };
}

// A toolbar's buttons are named as their tooltips, which the toolbar's owner
// gives; the system's own toolbar object asks the same way.
void makeToolBarReadable(HWND toolBar, std::wstring name) {
    Readable& r = readable(toolBar);
    r.name = [name = std::move(name)] { return name; };
    r.count = [toolBar] { return static_cast<long>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0)); };
    r.itemName = [toolBar](long child) {
        TBBUTTON button{};
        // Child ids are 1-based; button indexes start at 0.
        SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(child - 1), reinterpret_cast<LPARAM>(&button));
        // A separator gets an empty name, which answer turns into S_FALSE.
        if (button.fsStyle & BTNS_SEP) return std::wstring();
        NMTTDISPINFOW tip{};
        tip.hdr = {reinterpret_cast<HWND>(SendMessageW(toolBar, TB_GETTOOLTIPS, 0, 0)),
                   static_cast<UINT_PTR>(button.idCommand), TTN_GETDISPINFOW};
        // Asks the owner for the tooltip text as if the toolbar's tooltip control asked for it,
        // with the button's command id as the tool.
        SendMessageW(GetParent(toolBar), WM_NOTIFY, static_cast<WPARAM>(button.idCommand),
                     reinterpret_cast<LPARAM>(&tip));
        // lpszText is used only when it points to a string; when it is unset or a resource id, the
        // text in szText is used.
        return std::wstring(tip.lpszText && !IS_INTRESOURCE(tip.lpszText) ? tip.lpszText : tip.szText);
    };
    r.itemRole = ROLE_SYSTEM_PUSHBUTTON;
}

// The rows are named by their first column, as the system's own list object
// names them.
void makeListReadable(HWND list, std::wstring name, std::function<std::wstring(std::size_t row)> rowState) {
    Readable& r = readable(list);
    r.name = [name = std::move(name)] { return name; };
    r.count = [list] { return static_cast<long>(ListView_GetItemCount(list)); };
    r.itemName = [list](long child) {
        // A zero-filled buffer of MAX_PATH * 4 characters; ListView_GetItemText cuts longer texts,
        // and an empty cell gives an empty name.
        std::vector<wchar_t> text(MAX_PATH * 4, L'\0');
        ListView_GetItemText(list, static_cast<int>(child - 1), 0, text.data(), static_cast<int>(text.size()));
        return std::wstring(text.data());
    };
    r.itemDescription = [rowState = std::move(rowState)](long child) {
        // rowState gets the 0-based row index.
        return rowState(static_cast<std::size_t>(child - 1));
    };
    r.itemRole = ROLE_SYSTEM_LISTITEM;
}

// The status bar's parts are read with its name.
void makeStatusBarReadable(HWND statusBar, std::wstring name) {
    Readable& r = readable(statusBar);
    r.name = [name = std::move(name)] { return name; };
    r.description = [statusBar] {
        std::wstring all;
        const auto parts = static_cast<int>(SendMessageW(statusBar, SB_GETPARTS, 0, 0));
        for (int part = 0; part < parts; ++part) {
            // Room for the length plus the terminator; then cut to the length that SB_GETTEXTW
            // returns in its low word.
            std::wstring text(LOWORD(SendMessageW(statusBar, SB_GETTEXTLENGTHW, part, 0)) + 1u, L'\0');
            text.resize(LOWORD(SendMessageW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()))));
            if (text.empty()) continue;
            // Empty parts are skipped: "Ready", "" and "3 files" read "Ready. 3 files".
            if (!all.empty()) all += L". ";
            all += text;
        }
        return all;
    };
}

}  // namespace

void setAccessibleName(HWND control, std::wstring name) {
    readable(control).name = [name = std::move(name)] { return name; };
}

void setAccessibleDescription(HWND control, std::wstring description) {
    readable(control).description = [description = std::move(description)] { return description; };
    // The event lets a reader on the control read the new description; setting a name sends no
    // event.
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void makeMainWindowReadable(HWND window, std::function<std::wstring(std::size_t row)> rowState) {
    makeToolBarReadable(GetDlgItem(window, ID_tbaResource), L"Toolbar");
    makeListReadable(GetDlgItem(window, ID_lvFiles), L"Files", std::move(rowState));
    nameByLabel(GetDlgItem(window, ID_eResource), GetDlgItem(window, ID_lResource));
    nameByLabel(GetDlgItem(window, ID_eMap), GetDlgItem(window, ID_lMap));
    // The browse buttons show only a picture: named by what they do.
    setAccessibleName(GetDlgItem(window, ID_sbResource), L"Choose the resource file");
    setAccessibleName(GetDlgItem(window, ID_sbMap), L"Choose the script");
    makeStatusBarReadable(GetDlgItem(window, ID_sbStatus), L"Status");
}

void makeCompileWindowReadable(HWND window) {
    setAccessibleName(GetDlgItem(window, ID_lCompiler), L"Compile log");
    setAccessibleName(GetDlgItem(window, ID_pbCompiler), L"Progress");
    // The label's name says what it is; a screen reader reads the numbers as its description.
    HWND numbers = GetDlgItem(window, ID_lProgress);
    setAccessibleName(numbers, L"Progress numbers");
    // The description reads the label's text at each request, so the numbers are always current.
    readable(numbers).description = [numbers] { return windowText(numbers); };
}

void describeOutcome(HWND compileWindow) {
    const std::wstring log = windowText(GetDlgItem(compileWindow, ID_lCompiler));
    const std::size_t end = log.find_last_not_of(L"\r\n \t");
    // Takes the last line that is not blank: "Start\r\nDone.\r\n" gives "Done."; with no line
    // break before it, npos + 1 wraps to 0 and the whole text is used.
    const std::size_t begin = end == std::wstring::npos ? 0 : log.find_last_of(L"\r\n", end) + 1;
    // A log that is empty or only blank gives an empty description.
    setAccessibleDescription(GetDlgItem(compileWindow, IDOK),
                             end == std::wstring::npos ? std::wstring() : log.substr(begin, end + 1 - begin));
}

void makeScriptBlockReadable(HWND window) {
    setAccessibleName(GetDlgItem(window, ID_mScript_Block), L"Generated block");
}

// A link reads as its address, without the markup that makes it one.
void makeAboutWindowReadable(HWND window) {
    for (int id : {ID_lVantrel_Home, ID_lThanks_Link1, ID_lThanks_Link2}) {
        HWND link = GetDlgItem(window, id);
        std::wstring address = windowText(link);
        for (const std::wstring_view tag : {L"<a>", L"</a>"})
            if (const auto at = address.find(tag); at != std::wstring::npos) address.erase(at, tag.size());
        setAccessibleName(link, std::move(address));
    }
}

}  // namespace ravelbox::win32
