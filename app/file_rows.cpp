/*
 * Derives the file list's column widths from kColumns scaled to the face, and gives each cell's
 * text, a row's tooltip and a row event's command. TextWidths caches measured texts, so fitting
 * the list again after an edit measures only texts it has not seen.
 */
#include "app/file_rows.h"

#include <algorithm>
#include <cmath>

#include "app/application.h"
#include "packing/compiler.h"

namespace ravelbox::app {

namespace {

std::string decimal(const std::optional<std::uint64_t>& number) {
    return number ? std::to_string(*number) : std::string();
}

}  // namespace

std::string widestNumber() { return std::to_string(kMaxResourceSize); }

namespace {

int scaled(int pixels, double scale) { return static_cast<int>(std::lround(pixels * scale)); }

// Indexed by the enum's value, so kColumns must list the columns in Column's order.
const ColumnSpec& spec(Column column) { return kColumns[static_cast<std::size_t>(column)]; }

}  // namespace

int leastWidth(Column column, double scale, int numberWidth) {
    const int least = scaled(spec(column).minimumWidth, scale);
    // At scale 1.5 Offset's least is 105, raised to numberWidth when that is wider.
    return column == Column::Offset || column == Column::Size ? std::max(least, numberWidth) : least;
}

int fittedWidth(Column column, double scale, int numberWidth, int widestText) {
    const int least = leastWidth(column, scale, numberWidth);
    if (!spec(column).fitCap) return least;
    // Variable at scale 1 has a least of 120 and a cap of 320, so a widest text of 500 gives 320
    // and one of 80 gives 120. The max keeps clamp's bounds ordered when least exceeds the scaled
    // cap.
    return std::clamp(widestText, least, std::max(least, scaled(spec(column).fitCap, scale)));
}

int filenameWidth(double scale, int room, int others) {
    return std::max(leastWidth(Column::Filename, scale, 0), room - others);
}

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
    // Reached only for a value outside the enum.
    return {};
}

int TextWidths::widest(const std::vector<FileEntry>& entries, Column column, const Measure& measure) {
    // Texts no row has any more go once they outnumber twice the longest list
    // seen: an Undo of Remove All still finds its texts measured.
    peakRows_ = std::max(peakRows_, entries.size());
    // With a peak of 100,000 rows, the cache is emptied once it holds more than 201,024 texts.
    if (widths_.size() > 2 * peakRows_ + 1024) widths_.clear();
    int widest = 0;
    for (const FileEntry& entry : entries) {
        std::string text = cellText(entry, column);
        auto known = widths_.find(text);
        if (known == widths_.end()) {
            const int width = measure(text);
            known = widths_.emplace(std::move(text), width).first;
        }
        widest = std::max(widest, known->second);
    }
    return widest;
}

std::string rowTip(const FileEntry& entry, const std::string& difference) {
    std::string text = entry.path;
    // A size line is added only for a known size, and a difference line only when one is given.
    if (entry.size) text += "\n" + readableSize(*entry.size);
    if (!difference.empty()) text += "\n" + difference;
    return text;
}

Command rowCommand(RowEvent) {
    // A row is opened as a file manager opens one: its file shown in its folder.
    return Command::OpenContainingFolder;
}

}  // namespace ravelbox::app
