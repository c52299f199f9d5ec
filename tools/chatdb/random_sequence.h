#pragma once

#include <QList>

#include <cstdint>

namespace chatdb {

// A small deterministic random sequence (SplitMix64). Unlike the standard
// distributions its values are the same with every compiler and library version,
// so a seed always gives the same library.
class RandomSequence {
public:
    explicit RandomSequence(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    double unit() { return double(next() >> 11) / double(1ull << 53); } // [0, 1)
    qint64 below(qint64 bound) { return bound <= 0 ? 0 : qint64(next() % std::uint64_t(bound)); }
    qint64 between(qint64 low, qint64 high) { return low + below(high - low + 1); } // inclusive
    bool chance(double probability) { return unit() < probability; }

    template <typename T> const T &pick(const QList<T> &items) { return items.at(below(items.size())); }

    // An independent sequence for one numbered item, unaffected by how many values
    // other items drew.
    static RandomSequence forItem(std::uint64_t seed, std::uint64_t item)
    {
        RandomSequence mixer(seed ^ (item * 0xD1B54A32D192ED03ull));
        return RandomSequence(mixer.next());
    }

private:
    std::uint64_t state_;
};

} // namespace chatdb
