// The small value classes that hold the matrix view's spacing: one drawn
// part's font, its inner and outer size and its margin. They only store;
// MatrixLayout derives every rectangle and font from them.
#pragma once

#include <QString>

template <typename T>
class Attribute {
public:
    Attribute() : m_value() {}
    virtual ~Attribute() = default;

    void Set(const T& value) { m_value = value; }
    T Value() const { return m_value; }

private:
    T m_value;
};

// A pair of ints: a size (x the width, y the height) or a margin (x the
// horizontal, y the vertical gap).
class Xy {
public:
    virtual ~Xy() = default;

    int X() const { return x; }
    int Y() const { return y; }
    void SetX(int value) { x = value; }
    void SetY(int value) { y = value; }

    int x = 0;
    int y = 0;
};

// The outer size includes the gap that follows a part; the inner size is
// the part itself.
class AreaElement {
public:
    virtual ~AreaElement() = default;

    Xy outer;
    Xy inner;
};

class FontElement {
public:
    virtual ~FontElement() = default;

    Attribute<int> size;  // point size
    Attribute<QString> family;
    Attribute<bool> italic;
    Attribute<bool> bold;
    Attribute<bool> underline;
};

class StyleElement {
public:
    virtual ~StyleElement() = default;

    FontElement font;
    AreaElement area;
    Xy margin;
};
