#pragma once

// A random-access iterator over a container whose items are reached by index
// (operator[](Integer)) but do not lie in one array (blocks, rings), so that the standard
// algorithms and range-for work on it. Container is the container's class, T its item type;
// Const: the iterator reads only (an iterator that writes converts to one that reads).

#include "platform/rtl/Types.h"

#include <compare>
#include <cstddef>
#include <iterator>
#include <type_traits>

template <class Container, class T, bool Const> class TIndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using Owner = std::conditional_t<Const, const Container, Container>;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;

    TIndexIterator() = default;
    TIndexIterator(Owner* A, Integer I) : FA(A), FI(I) {}
    operator TIndexIterator<Container, T, true>() const requires(!Const) { return {FA, FI}; }

    reference operator*() const { return (*FA)[FI]; }
    pointer operator->() const { return &(*FA)[FI]; }
    reference operator[](difference_type N) const { return (*FA)[FI + static_cast<Integer>(N)]; }
    TIndexIterator& operator++()
    {
        ++FI;
        return *this;
    }
    TIndexIterator operator++(int)
    {
        TIndexIterator R = *this;
        ++FI;
        return R;
    }
    TIndexIterator& operator--()
    {
        --FI;
        return *this;
    }
    TIndexIterator operator--(int)
    {
        TIndexIterator R = *this;
        --FI;
        return R;
    }
    TIndexIterator& operator+=(difference_type N)
    {
        FI += static_cast<Integer>(N);
        return *this;
    }
    TIndexIterator& operator-=(difference_type N)
    {
        FI -= static_cast<Integer>(N);
        return *this;
    }
    friend TIndexIterator operator+(TIndexIterator A, difference_type N) { return A += N; }
    friend TIndexIterator operator+(difference_type N, TIndexIterator A) { return A += N; }
    friend TIndexIterator operator-(TIndexIterator A, difference_type N) { return A -= N; }
    friend difference_type operator-(const TIndexIterator& A, const TIndexIterator& B) { return A.FI - B.FI; }
    friend bool operator==(const TIndexIterator& A, const TIndexIterator& B) { return A.FI == B.FI; }
    friend auto operator<=>(const TIndexIterator& A, const TIndexIterator& B) { return A.FI <=> B.FI; }
    // The index the iterator stands at.
    Integer Index() const { return FI; }

private:
    Owner* FA = nullptr;
    Integer FI = 0;
};
