#pragma once
// The order a reader takes a window's controls in, which Tab follows: rows
// top to bottom, each row left to right. The faces' tests place their
// controls' rectangles here and compare with where Tab goes.

#include <algorithm>
#include <utility>
#include <vector>

namespace ravelbox::test {

template <class Name>
struct Placed {
    Name name;
    int left, top, right, bottom;
};

// A control belongs to the row above when its middle is above the bottom of
// that row's first control.
template <class Name>
std::vector<Name> readingOrder(std::vector<Placed<Name>> controls) {
    std::ranges::stable_sort(controls, {}, [](const Placed<Name>& c) { return c.top + c.bottom; });
    std::vector<std::vector<Placed<Name>>> rows;
    for (Placed<Name>& c : controls) {
        if (rows.empty() || c.top + c.bottom >= 2 * rows.back().front().bottom) rows.emplace_back();
        rows.back().push_back(std::move(c));
    }
    std::vector<Name> names;
    for (std::vector<Placed<Name>>& row : rows) {
        std::ranges::stable_sort(row, {}, &Placed<Name>::left);
        for (Placed<Name>& c : row) names.push_back(std::move(c.name));
    }
    return names;
}

}  // namespace ravelbox::test
