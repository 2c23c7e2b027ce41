#pragma once
// The file list as both faces show it: its columns (heading, least width,
// alignment, where a long text is cut), each cell's text, a row's tooltip and
// what a key or the mouse does on a row.
// The numbers are written here and nowhere else: decimal digits in the cells,
// as the script's lines have them, an empty cell where a number is unknown.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/commands.h"
#include "project/project.h"

namespace ravelbox::app {

enum class Column { Filename, Offset, Size, Variable };

// Where a text too long for its cell is cut.
enum class Cut { End, Middle };

struct ColumnSpec {
    Column id;
    const char* heading;
    int minimumWidth;  // in pixels at 96 DPI; Offset and Size also fit the largest number
    int fitCap;        // the widest (96-DPI pixels) a column grows to fit its texts; 0: it takes the room left
    bool alignRight;   // numbers sit right, as do their headings
    Cut cut;
};

inline constexpr std::array<ColumnSpec, 4> kColumns{{
    {Column::Filename, "Filename", 120, 0, false, Cut::Middle},
    {Column::Offset, "Offset", 70, 0, true, Cut::End},
    {Column::Size, "Size", 70, 0, true, Cut::End},
    {Column::Variable, "Variable", 120, 320, false, Cut::End},
}};

// The widest number an Offset or Size cell can hold.
std::string widestNumber();

// The columns' widths in a face's pixels; scale is its pixels per 96-DPI
// pixel, and widths of texts are measured by the face in the list's font,
// with the cell's margins.
//
// The least a column may be dragged to: its own least, and for Offset and
// Size the largest number's width (numberWidth).
int leastWidth(Column column, double scale, int numberWidth);
// The width a column is given to fit its texts (widestText: its widest
// cell's or heading's): Offset and Size fit the largest number; Variable its
// texts up to its cap. Not for Filename, which takes the room left.
int fittedWidth(Column column, double scale, int numberWidth, int widestText);
// Filename's width: what the list shows (room) beside the others, never less
// than its least; the list scrolls sideways when that is more than room.
int filenameWidth(double scale, int room, int others);

// The text of one cell.
std::string cellText(const FileEntry& entry, Column column);

// The widest of a column's cell texts, each distinct text measured once: the
// list is fitted again after every edit, and with 100,000 rows measuring
// every text again (the toolkit shapes each one) took most of an Undo.
class TextWidths {
public:
    using Measure = std::function<int(const std::string&)>;
    // The largest measure of column's texts in entries (0 for none).
    int widest(const std::vector<FileEntry>& entries, Column column, const Measure& measure);
    // The font or its scale changed: every text is measured again.
    void forget() { widths_.clear(); }

private:
    std::unordered_map<std::string, int> widths_;
    std::size_t peakRows_ = 0;
};

// A row's tooltip: its path, its size as people read it ("600 MiB") and what
// the last check found about it (difference, empty when nothing).
std::string rowTip(const FileEntry& entry, const std::string& difference);

// A key or the mouse on the list's rows.
// (Delete is Remove File's list shortcut, in its command row.)
enum class RowEvent { EnterKey, DoubleClick };

// The command a row event runs (through Application::trigger), in both faces.
Command rowCommand(RowEvent event);

}  // namespace ravelbox::app
