#pragma once
// A text with a fixed capacity, as the suite's record fields and shared variables have: a longer value is
// cut to its first `Capacity` characters when assigned, never rejected.

#include <QString>

namespace shared {

template <int Capacity>
class CappedText {
public:
    static constexpr int capacity = Capacity;

    CappedText() = default;
    CappedText(const QString& value) : text_(value.left(Capacity)) {}  // NOLINT: assignment from text is the point

    CappedText& operator=(const QString& value)
    {
        set(value);
        return *this;
    }
    void set(const QString& value) { text_ = value.left(Capacity); }

    const QString& text() const { return text_; }
    operator const QString&() const { return text_; }  // NOLINT: reads like the text it holds
    bool isEmpty() const { return text_.isEmpty(); }

    friend bool operator==(const CappedText& a, const QString& b) { return a.text_ == b; }

private:
    QString text_;
};

} // namespace shared
