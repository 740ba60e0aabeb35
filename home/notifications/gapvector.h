#ifndef GAPVECTOR_H
#define GAPVECTOR_H

#include <algorithm>
#include <vector>

// An array of values with a gap of free places that follows the last insertion or removal.
// Notifications arrive mostly at one spot of a ranked list (the top of their priority), so each
// insertion next to the previous one moves almost nothing, where a plain array would move every
// value behind the spot. Reading a position costs one comparison more than a plain array.
template <typename T>
class GapVector
{
public:
    int count() const { return int(m_values.size() - gapSize()); }
    bool isEmpty() const { return count() == 0; }

    const T &at(int position) const { return m_values[storageIndex(position)]; }
    T &operator[](int position) { return m_values[storageIndex(position)]; }

    void insert(int position, const T &value)
    {
        if (gapSize() == 0)
            grow();
        moveGapTo(position);
        m_values[m_gapBegin++] = value;
    }

    void append(const T &value) { insert(count(), value); }

    // Removes `length` values from `position` on.
    void remove(int position, int length = 1)
    {
        moveGapTo(position);
        m_gapEnd += size_t(length);
    }

    void clear()
    {
        m_values.clear();
        m_gapBegin = m_gapEnd = 0;
    }

private:
    size_t gapSize() const { return m_gapEnd - m_gapBegin; }

    size_t storageIndex(int position) const
    {
        const size_t index = size_t(position);
        return index < m_gapBegin ? index : index + gapSize();
    }

    void moveGapTo(int position)
    {
        const size_t target = size_t(position);
        if (target < m_gapBegin) {
            // The values between the target and the gap go to the gap's far end.
            std::move_backward(m_values.begin() + target, m_values.begin() + m_gapBegin,
                               m_values.begin() + m_gapEnd);
            m_gapEnd -= m_gapBegin - target;
            m_gapBegin = target;
        } else if (target > m_gapBegin) {
            const size_t moved = target - m_gapBegin;
            std::move(m_values.begin() + m_gapEnd, m_values.begin() + m_gapEnd + moved,
                      m_values.begin() + m_gapBegin);
            m_gapBegin += moved;
            m_gapEnd += moved;
        }
    }

    // Doubles the storage. A full array has no gap to keep in place: the new room becomes the
    // gap, at the end.
    void grow()
    {
        m_gapBegin = m_values.size();
        m_values.resize(std::max<size_t>(16, 2 * m_values.size()));
        m_gapEnd = m_values.size();
    }

    std::vector<T> m_values;
    size_t m_gapBegin = 0;
    size_t m_gapEnd = 0;
};

#endif
