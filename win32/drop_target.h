#pragma once
// Files dragged from Explorer over the file list: the list shows where they
// would land while the mouse moves (the same insertion mark as for rows
// dragged inside it), and a drop hands over their paths and that place.
// Registered with OLE on the list; WM_DROPFILES still takes drops elsewhere
// on the window.

#include <windows.h>
#include <oleidl.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

namespace ravelbox::win32 {

// The names an HDROP carries, in its order.
std::vector<std::wstring> droppedNames(HDROP drop);

class FileDropTarget : public IDropTarget {
public:
    struct Handlers {
        std::function<void(POINT screen)> over;  // show the mark for the mouse there
        std::function<void()> leave;             // take the mark away
        std::function<void(const std::vector<std::wstring>& names, POINT screen)> drop;
    };
    explicit FileDropTarget(Handlers handlers) : handlers_(std::move(handlers)) {}
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;
    virtual ~FileDropTarget() = default;

    // IUnknown: the window owns this object for its whole life; OLE's
    // references do not decide when it goes.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IDropTarget
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    Handlers handlers_;
    bool files_ = false;  // what is dragged over the list holds files
};

}  // namespace ravelbox::win32
