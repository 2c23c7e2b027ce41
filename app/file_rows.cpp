#include "app/file_rows.h"

#include "app/application.h"
#include "packing/compiler.h"

namespace ravelbox::app {

namespace {

std::string decimal(const std::optional<std::uint64_t>& number) {
    return number ? std::to_string(*number) : std::string();
}

}  // namespace

std::string widestNumber() { return std::to_string(kMaxResourceSize); }

std::string cellText(const FileEntry& entry, Column column) {
    switch (column) {
        case Column::Filename:
            return entry.path;
        case Column::Offset:
            return decimal(entry.offset);
        case Column::Size:
            return decimal(entry.size);
        case Column::Variable:
            return entry.variable;
    }
    return {};
}

std::string rowTip(const FileEntry& entry, const std::string& difference) {
    std::string text = entry.path;
    if (entry.size) text += "\n" + readableSize(*entry.size);
    if (!difference.empty()) text += "\n" + difference;
    return text;
}

Command rowCommand(RowEvent event) {
    // A row is opened as a file manager opens one: its file shown in its folder.
    return event == RowEvent::DeleteKey ? Command::RemoveFile : Command::OpenContainingFolder;
}

}  // namespace ravelbox::app
