#pragma once
// A stable sort of our own: the standard algorithms are undefined with a comparator that meets
// floats it cannot order, and a fixed algorithm keeps the order the same on every platform.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace qo {

template <class T, class Less> void insertion_sort_items(std::vector<T>& v, const Less& less) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        T x = std::move(v[i]);
        std::size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j) v[j] = std::move(v[j - 1]);
        v[j] = std::move(x);
    }
}

template <class T, class Less> void stable_sort_items(std::vector<T>& v, const Less& less) {
    if (v.size() <= 20) return insertion_sort_items(v, less);
    // Bottom-up merge sort; a later item moves before an earlier one only when strictly less.
    std::vector<T> tmp(v.size());
    std::vector<T>* from = &v;
    std::vector<T>* to = &tmp;
    for (std::size_t width = 1; width < v.size(); width *= 2) {
        for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, v.size());
            std::size_t hi = std::min(lo + 2 * width, v.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                (*to)[k++] = less((*from)[j], (*from)[i]) ? std::move((*from)[j++]) : std::move((*from)[i++]);
            while (i < mid) (*to)[k++] = std::move((*from)[i++]);
            while (j < hi) (*to)[k++] = std::move((*from)[j++]);
        }
        std::swap(from, to);
    }
    if (from != &v) v = std::move(*from);
}

} // namespace qo
