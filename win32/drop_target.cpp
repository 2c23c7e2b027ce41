/*
 * Accepts files dragged onto a window through OLE drag and drop. DragEnter checks once whether the
 * data carries a file list (CF_HDROP) and keeps the answer in files_; DragOver and Drop act only
 * when it does. handlers_ receive each position as the drag passes over, a leave when the drag
 * ends either way, and the dropped names with the drop point. droppedNames reads those names out
 * of the HDROP.
 */
#include "drop_target.h"

namespace ravelbox::win32 {

namespace {

FORMATETC filesFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

std::vector<std::wstring> droppedNames(HDROP drop) {
    std::vector<std::wstring> names;
    // The index 0xFFFFFFFF asks for the number of files rather than a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length excludes the null; the +1 below lets the terminator land in the slot the
        // string keeps past its size.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        names.push_back(std::move(name));
    }
    return names;
}

HRESULT FileDropTarget::QueryInterface(REFIID id, void** object) {
    if (id == IID_IUnknown || id == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) {
    FORMATETC format = filesFormat();
    // files_ is decided here for the whole drag; DragOver and Drop rely on it.
    files_ = data && data->QueryGetData(&format) == S_OK;
    return DragOver(keys, at, effect);
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL at, DWORD* effect) {
    *effect = files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    if (files_) handlers_.over({at.x, at.y});
    return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
    handlers_.leave();
    return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) {
    // Leave comes first, so the hover feedback ends whether or not the drop is taken.
    handlers_.leave();
    *effect = DROPEFFECT_NONE;
    FORMATETC format = filesFormat();
    STGMEDIUM medium{};
    if (!files_ || !data || data->GetData(&format, &medium) != S_OK) return S_OK;
    const std::vector<std::wstring> names = droppedNames(static_cast<HDROP>(medium.hGlobal));
    // The names are copied out before the medium is released, so they outlive it.
    ReleaseStgMedium(&medium);
    *effect = DROPEFFECT_COPY;
    handlers_.drop(names, {at.x, at.y});
    return S_OK;
}

}  // namespace ravelbox::win32
