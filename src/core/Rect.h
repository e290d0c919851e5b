#pragma once
// The game's float rectangle: map areas, entity and collision-slot bounds, screen areas.
// In world use y grows "down" the rectangle: top is the smallest y, bottom the largest.

class CRect
{
public:
    float left;    // smallest x
    float bottom;  // largest y
    float right;   // largest x
    float top;     // smallest y

    // The empty rectangle: inside out, so that the first point it is grown by becomes
    // both of its corners.
    CRect() : left(1000000.0f), bottom(-1000000.0f), right(-1000000.0f), top(1000000.0f) {}
    CRect(float l, float t, float r, float b) : left(l), bottom(b), right(r), top(t) {}

    void Set(float l, float t, float r, float b)
    {
        left = l;
        bottom = b;
        right = r;
        top = t;
    }

    // Grows the rectangle just enough to hold the point.
    void ContainPoint(float x, float y)
    {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
    }
};
