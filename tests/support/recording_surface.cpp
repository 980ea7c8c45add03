/*
 * Turns each Surface call into one text line appended to calls, so a test can compare a chart's
 * drawing as a list of strings. TextWidth gives every character the same width, so layouts that
 * measure text come out the same on any machine.
 */
#include "recording_surface.h"

#include <cstdio>

namespace zeva::test {

namespace {
// Coordinates print as whole numbers when they are whole, with one decimal otherwise.
std::string N(double v) {
    char buf[32];
    // A value is whole when a round trip through long long keeps it: 210.0 prints "210", 12.5
    // prints "12.5".
    if (v == static_cast<double>(static_cast<long long>(v))) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else {
        std::snprintf(buf, sizeof buf, "%.1f", v);
    }
    return buf;
}
}  // namespace

std::string Hex(Rgb c) {
    // Eight bytes hold '#', six hex digits and the terminator; each channel prints as two
    // lowercase digits, e.g. {225,0,0} gives #e10000.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

void RecordingSurface::Clear() {
    calls.push_back("clear");
}
void RecordingSurface::SetPen(Rgb colour, int widthPixels) {
    calls.push_back("pen " + Hex(colour) + " " + std::to_string(widthPixels));
}
void RecordingSurface::SetMaskMode(bool mask) {
    calls.push_back(mask ? "mask on" : "mask off");
}
void RecordingSurface::Line(double x1, double y1, double x2, double y2) {
    calls.push_back("line " + N(x1) + "," + N(y1) + " " + N(x2) + "," + N(y2));
}
void RecordingSurface::FillBox(double x1, double y1, double x2, double y2, Rgb colour) {
    calls.push_back("box " + N(x1) + "," + N(y1) + " " + N(x2) + "," + N(y2) + " " + Hex(colour));
}
void RecordingSurface::Text(double x, double y, std::string_view text) {
    calls.push_back("text " + N(x) + "," + N(y) + " " + std::string(text));
}
void RecordingSurface::Pixel(int x, int y, Rgb colour) {
    calls.push_back("pixel " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(colour));
}

double RecordingSurface::TextWidth(std::string_view text) const {
    // Characters times 90 twips times the scale: "abc" at scale 2 measures 540. size() counts
    // bytes, not characters.
    return static_cast<double>(text.size()) * kCharTwips * textScale;
}

void RecordingSurface::SetTextScale(double scale) {
    // Stored first so later TextWidth calls use it, and logged so tests see scale changes in
    // order.
    textScale = scale;
    calls.push_back("textscale " + N(scale));
}

}  // namespace zeva::test
