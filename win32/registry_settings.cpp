#include "registry_settings.h"

#include <windows.h>

#include "platform/code_page.h"

namespace ravelbox::win32 {

namespace {
constexpr const wchar_t* kKey = L"Software\\Ravelbox";
}

std::string RegistrySettings::value(const std::string& key) const {
    const std::wstring name = toWide(key);
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    return toAnsiExactly(text).value_or(std::string());  // as if nothing were stored
}

void RegistrySettings::setValue(const std::string& key, const std::string& value) {
    // Remembering is a convenience: a registry that refuses is left at that.
    const std::wstring text = toWide(value);
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, toWide(key).c_str(), REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RegistrySettings::remove(const std::string& key) {
    // A value that is not there is already what is asked for.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, toWide(key).c_str());
}

}  // namespace ravelbox::win32
