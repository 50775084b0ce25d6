// The end offsets of a block's lines in its text: two bytes each while every one fits in 16 bits
// (a block of less than 64 KiB of text, as a load makes them), four once one does not.
//
// The ends ascend, so that the last is the largest, and a block of more than one line holds less
// than 4 GiB of text. A block's only line may be longer: its end is kept cut to 32 bits and never
// read (the line ends with the text), so that values are added and taken modulo 2^32 here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vornel {

class LineEnds {
public:
    std::size_t size() const { return m_wide ? m_units.size() / 2 : m_units.size(); }
    bool empty() const { return m_units.empty(); }
    std::uint32_t operator[](std::size_t k) const
    {
        if (!m_wide)
            return m_units[k];
        std::uint32_t v;
        std::memcpy(&v, &m_units[2 * k], sizeof v);
        return v;
    }
    std::uint32_t back() const { return (*this)[size() - 1]; }
    // The bytes held, what keeping the ends costs.
    std::size_t bytes() const { return m_units.capacity() * sizeof(std::uint16_t); }
    bool wide() const { return m_wide; }

    // The `n` ends from `first`, ascending, in room of exactly their size.
    void assign(const std::uint32_t* first, std::size_t n)
    {
        m_wide = n > 0 && first[n - 1] > kNarrowMax;
        std::vector<std::uint16_t> units(m_wide ? 2 * n : n);
        if (m_wide)
            std::memcpy(units.data(), first, n * sizeof(std::uint32_t));
        else
            for (std::size_t k = 0; k < n; ++k)
                units[k] = static_cast<std::uint16_t>(first[k]);
        m_units = std::move(units);
    }
    void push_back(std::uint32_t v) { insert(size(), v); }
    void insert(std::size_t k, std::uint32_t v)
    {
        if (v > kNarrowMax)
            widen();
        if (!m_wide) {
            m_units.insert(m_units.begin() + static_cast<long>(k), static_cast<std::uint16_t>(v));
            return;
        }
        std::uint16_t units[2];
        std::memcpy(units, &v, sizeof v);
        m_units.insert(m_units.begin() + static_cast<long>(2 * k), units, units + 2);
    }
    void erase(std::size_t k)
    {
        const long at = static_cast<long>(m_wide ? 2 * k : k);
        m_units.erase(m_units.begin() + at, m_units.begin() + at + (m_wide ? 2 : 1));
    }
    // Keeps the first `n` ends, n <= size().
    void truncate(std::size_t n) { m_units.resize(m_wide ? 2 * n : n); }
    // Adds `delta` to every end from the k-th on.
    void add(std::size_t k, std::int64_t delta)
    {
        const std::size_t n = size();
        if (k >= n)
            return;
        if (!m_wide && moved(back(), delta) > kNarrowMax)
            widen();
        if (!m_wide) {
            for (std::size_t j = k; j < n; ++j)
                m_units[j] = static_cast<std::uint16_t>(moved(m_units[j], delta));
            return;
        }
        for (std::size_t j = k; j < n; ++j) {
            const std::uint32_t v = moved((*this)[j], delta);
            std::memcpy(&m_units[2 * j], &v, sizeof v);
        }
    }

private:
    static constexpr std::uint32_t kNarrowMax = 0xffff;
    static std::uint32_t moved(std::uint32_t v, std::int64_t delta)
    {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(v) + delta);
    }
    void widen()
    {
        if (m_wide)
            return;
        std::vector<std::uint16_t> units(2 * m_units.size());
        for (std::size_t k = 0; k < m_units.size(); ++k) {
            const std::uint32_t v = m_units[k];
            std::memcpy(&units[2 * k], &v, sizeof v);
        }
        m_units = std::move(units);
        m_wide = true;
    }

    std::vector<std::uint16_t> m_units;
    bool m_wide = false;
};

} // namespace vornel
