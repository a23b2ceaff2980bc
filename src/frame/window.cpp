// The player window: a framed box with its title, a drop shadow, and the black band that
// holds the Track, Time and Status display boxes.
#include <string>

#include "frame/frame.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/trace.h"

namespace tondel {
namespace {

struct LabelledBox {
    int left;
    int right;
    int labelColumn;
    const char* label;
};

constexpr int kBandTop = 4;
constexpr int kBandBottom = 8;
constexpr LabelledBox kDisplayBoxes[] = {
    {16, 26, 18, " Track "},
    {27, 48, 35, " Time "},
    {50, 61, 52, " Status "},
};

// Sets the attribute byte of every cell of a rectangle, keeping the characters.
void darken(int top, int left, int bottom, int right, int attribute) {
    std::string image = SAVESCREEN(top, left, bottom, right);
    for (std::size_t at = 1; at < image.size(); at += 2) image[at] = static_cast<char>(attribute);
    RESTSCREEN(top, left, bottom, right, image);
}

}  // namespace

void DISPWINDOW() {
    PROC();
    static const std::string windowFrame = cp437("┌─┐│┘─└│ ");
    static const std::string boxFrame = cp437("┌─┐│┘─└│");
    SETCOLOR("GR+/W");
    BOX(3, 15, 18, 62, windowFrame);
    SHADOW(4, 17, 19, 64);
    SETCOLOR("B+/W");
    OUTPOS(3, 34);
    DEVOUT(" Tondel ! ");
    SETCOLOR("B+/N");
    BOX(kBandTop, 16, kBandBottom, 61, "         ");
    for (const LabelledBox& box : kDisplayBoxes) {
        BOX(kBandTop, box.left, kBandBottom, box.right, boxFrame);
        OUTPOS(kBandTop, box.labelColumn);
        DEVOUT(box.label);
    }
}

void SHADOW(int top, int left, int bottom, int right, int attribute) {
    PROC();
    darken(top, right - 1, bottom - 1, right, attribute);
    darken(bottom, left, bottom, right, attribute);
}

}  // namespace tondel
