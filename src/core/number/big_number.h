// An unsigned binary integer of any size, for the exact conversions between amounts and decimal
// text. Only what those need: multiplying by a small factor, shifts, comparing, subtracting and
// dividing by a small divisor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornel {

// An unsigned binary integer, least significant 32-bit limb first, without leading zero limbs.
class BigNumber {
public:
    // An empty number counts as zero, so multiplyAdd(1, x) on a fresh object simply loads x, which
    // is how scaledDigits builds its significand. No trim follows, so a non-empty number needs a
    // factor other than 0 to stay free of leading zero limbs.
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (auto& limb : m_limbs) {
            // Cannot overflow: the largest case is (2^32 - 1)^2 + (2^32 - 1) = 2^64 - 2^32, so the
            // new carry again fits 32 bits.
            const std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    // Works in steps of 10^9, the largest power of ten that fits a 32-bit factor: an exponent of
    // 20 multiplies by 10^9 twice and then by 100. An exponent of 0 or less leaves the value as it
    // is.
    void multiplyPowerOfTen(long long exponent)
    {
        constexpr std::uint32_t kStep = 1000000000;
        for (; exponent >= 9; exponent -= 9)
            multiplyAdd(kStep, 0);
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent)
            rest *= 10;
        multiplyAdd(rest, 0);
    }

    void shiftLeft(long long bits)
    {
        // Zero has to stay the empty vector; inserting limbs below it would make a number of
        // nothing but zero limbs, which isZero and compare would misread.
        if (m_limbs.empty() || bits <= 0)
            return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        // A shift by 32 - part is undefined for a 32-bit limb when part is 0, so whole-limb shifts
        // skip this pass. A shift by 37 has part 5 here and then one limb inserted.
        if (part != 0) {
            std::uint32_t carry = 0;
            for (auto& limb : m_limbs) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0)
                m_limbs.push_back(carry);
        }
        m_limbs.insert(m_limbs.begin(), whole, 0);
    }

    // Halves the number, rounding down; unlike shiftRight it does not tell whether the dropped bit
    // was a one.
    void shiftRightOne()
    {
        std::uint32_t carry = 0;
        for (std::size_t i = m_limbs.size(); i-- > 0;) {
            const std::uint32_t next = m_limbs[i] << 31;
            m_limbs[i] = (m_limbs[i] >> 1) | carry;
            carry = next;
        }
        trim();
    }

    void add(const BigNumber& other)
    {
        // Pads with zero limbs so that the loop over this number's limbs also covers all of a
        // longer other.
        if (m_limbs.size() < other.m_limbs.size())
            m_limbs.resize(other.m_limbs.size(), 0);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            const std::uint64_t t = std::uint64_t{m_limbs[i]} +
                                    (i < other.m_limbs.size() ? other.m_limbs[i] : 0) + carry;
            m_limbs[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    // *this -= other, with other not above *this.
    void subtract(const BigNumber& other)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::int64_t t = std::int64_t{m_limbs[i]} - borrow -
                             (i < other.m_limbs.size() ? std::int64_t{other.m_limbs[i]} : 0);
            borrow = t < 0 ? 1 : 0;
            // A negative t borrows 2^32 from the next limb. For 2^32 - 1, limbs {0, 1} minus {1}:
            // the low limb gives -1, stored as 0xFFFFFFFF, the high limb gives 1 - 1 = 0 and is
            // trimmed.
            m_limbs[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        trim();
    }

    // The position of the highest one bit, counted from 1, and 0 for zero: 2^32 has limbs {0, 1}
    // and gives 32 + 0 + 1 = 33. It counts on the top limb being non-zero.
    long long bitLength() const
    {
        if (m_limbs.empty())
            return 0;
        const std::uint32_t top = m_limbs.back();
        int bits = 0;
        while ((top >> bits) > 1)
            ++bits;
        return static_cast<long long>(m_limbs.size() - 1) * 32 + bits + 1;
    }

    bool isZero() const { return m_limbs.empty(); }

    // *this >>= bits; tells whether any bit shifted out was a one.
    bool shiftRight(long long bits)
    {
        // bits must not be negative, as the limb count is converted to an unsigned type.
        const auto whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        bool lost = false;
        for (std::size_t i = 0; i < whole && i < m_limbs.size(); ++i)
            lost = lost || m_limbs[i] != 0;
        // The limit by size lets a shift longer than the number erase everything and leave zero.
        m_limbs.erase(m_limbs.begin(), m_limbs.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(whole, m_limbs.size())));
        if (part != 0 && !m_limbs.empty()) {
            lost = lost || (m_limbs[0] & ((std::uint32_t{1} << part) - 1)) != 0;
            // Goes upwards because each limb takes its high bits from the next one, which must
            // still be unshifted.
            for (std::size_t i = 0; i < m_limbs.size(); ++i) {
                const std::uint32_t high =
                    i + 1 < m_limbs.size() ? m_limbs[i + 1] << (32 - part) : 0;
                m_limbs[i] = (m_limbs[i] >> part) | high;
            }
        }
        trim();
        return lost;
    }

    // *this /= divisor; returns the remainder.
    std::uint32_t divide(std::uint32_t divisor)
    {
        // The remainder stays below the divisor, so each quotient fits one limb. The divisor must
        // not be 0. Dividing repeatedly by 10^9, as scaledDigits does, yields the decimal digits
        // nine at a time from the low end.
        std::uint64_t remainder = 0;
        for (std::size_t i = m_limbs.size(); i-- > 0;) {
            const std::uint64_t t = (remainder << 32) | m_limbs[i];
            m_limbs[i] = static_cast<std::uint32_t>(t / divisor);
            remainder = t % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    // Returns -1, 0 or 1. The longer number is the larger one only because neither has leading
    // zero limbs.
    friend int compare(const BigNumber& a, const BigNumber& b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size() ? -1 : 1;
        for (std::size_t i = a.m_limbs.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        return 0;
    }

private:
    // Restores the form without leading zero limbs after steps that can clear the top ones; a
    // result of zero ends up empty.
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs;
};

} // namespace vornel
