// Ordering of object lists (the program's lists are std::vector).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tocklet {

// Sorts `items` with a bottom-up merge sort. `compare(a, b)` returns a negative int when a
// is smaller than b, 0 when they are equal and a positive int when a is greater. Ascending puts
// smaller items first, descending greater ones. When two items meet in a merge, the left one is
// taken first when compare(left, right) is at most 0 (descending: at least 0), so items that
// compare 0 keep their order (the sort is stable). A comparison that answers 1 for equal items,
// such as Vector::Sort, therefore puts the later of two equal items first in an ascending sort;
// that decides the shape of integer arrays stored as images.
template <class T, class Compare>
void SortList(std::vector<T>& items, Compare compare, bool ascending = true) {
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<T> buffer(n);
    std::vector<T>* from = &items;
    std::vector<T>* to = &buffer;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = lo + width < n ? lo + width : n;
            const std::size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                const int c = compare((*from)[i], (*from)[j]);
                const bool take_left = ascending ? c <= 0 : c >= 0;
                (*to)[k++] = take_left ? (*from)[i++] : (*from)[j++];
            }
            while (i < mid)
                (*to)[k++] = (*from)[i++];
            while (j < hi)
                (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &items) items.swap(buffer);
}

}  // namespace tocklet
