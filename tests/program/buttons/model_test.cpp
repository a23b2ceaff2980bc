// The button model: creation into an empty or shared table, label centring and the marked
// letter, colour lists, state changes that mark a button, and the hit test of a cell.
#include <gtest/gtest.h>

#include <stdexcept>

#include "buttons/buttons.h"
#include "platform/console/cp437.h"

namespace tondel {
namespace {

// Seven colours in the order in which a colour list fills them; the tests below compare whole sets
// against these.
const ButtonColours kDefaults{"N/W", "R+/W", "G+/W", "N+/W", "W+/W", "N/W", "N+/W"};

TEST(ButtonsModel, FirstButtonCreatesTableAndLaterOnesAppend) {
    ButtonTable table;
    ADDBOUTON(table, 9, 16, 7, "C", cp437("▲"));
    ASSERT_EQ(table.size(), 1u);
    ADDBOUTON(table, 12, 24, 8, "R", cp437("◄◄"), Greyed);
    ASSERT_EQ(table.size(), 2u);
    const ButtonRecord& first = table[0];
    EXPECT_EQ(first.geometry.top, 9);
    EXPECT_EQ(first.geometry.left, 16);
    // The frame takes one column on each side, so a width of 7 leaves 5 inside.
    EXPECT_EQ(first.geometry.innerWidth, 5);
    EXPECT_EQ(first.state, Up);
    EXPECT_TRUE(first.redraw);
    EXPECT_EQ(first.colours, kDefaults);
    // The button functions count from 1, while the table itself is indexed from 0: button 2 here
    // is table[1].
    EXPECT_EQ(GETETATBOU(table, 2), Greyed);
    EXPECT_EQ(GETHKBOUTO(table, 2), "R");
}

TEST(ButtonsModel, LabelIsCentredWithHotKeyInPlaceOfMarker) {
    struct Case {
        int width;
        const char* hotKey;
        const char* label;  // UTF-8
        const char* shown;  // UTF-8
        // Counted from 1 within the padded label, with 0 for a label that shows no marked letter.
        int hotKeyPos;
    };
    // Width 12 leaves 10 cells; "Time" takes 4, so 3 blanks go on each side and the T is at
    // position 4. When the blanks don't divide evenly the extra one goes right: width 6 leaves 4
    // cells, and "x" gets 1 before it and 2 after.
    const Case cases[] = {
        {12, "T", "~ime", "   Time   ", 4},
        {10, "B", "S~ mixer", "SB mixer", 2},
        {7, "C", "▲", "  ▲  ", 0},
        {8, "A", "||", "  ||  ", 0},
        {12, "U", "~nLock", "  UnLock  ", 3},
        {9, "Q", "a~b~c", " aQbQc ", 3},  // every marker is replaced; the first is marked
        {5, "D", "abc~d", "abc", 0},      // the cut removes the marker and the letter
        {6, "x", "~", " x  ", 2},         // stored as given, not upper-cased
    };
    for (const Case& c : cases) {
        ButtonTable table;
        ADDBOUTON(table, 0, 0, c.width, c.hotKey, cp437(c.label));
        EXPECT_EQ(table[0].label, cp437(c.shown)) << c.label;
        // Code page 437 has one byte for each character, so the size in bytes is also the number
        // of cells; in UTF-8 the triangle alone would count as three.
        EXPECT_EQ(table[0].label.size(), static_cast<std::size_t>(c.width - 2)) << c.label;
        EXPECT_EQ(table[0].geometry.hotKeyPos, c.hotKeyPos) << c.label;
        EXPECT_EQ(GETHKBOUTO(table, 1), c.hotKey) << c.label;
    }
}

TEST(ButtonsModel, ColourListFillsSlotsInOrderAndEmptyItemsKeepDefaults) {
    struct Case {
        const char* list;
        ButtonColours expected;
    };
    // An item's place between the commas chooses its slot. Empty items and items of blanks only
    // leave the default, so ",,R+/W" changes just the third colour, and a trailing comma changes
    // nothing.
    const Case cases[] = {
        {"", kDefaults},
        {"N/W,N/W,R+/W", {"N/W", "N/W", "R+/W", "N+/W", "W+/W", "N/W", "N+/W"}},
        {",,R+/W", {"N/W", "R+/W", "R+/W", "N+/W", "W+/W", "N/W", "N+/W"}},
        {" ,  ,B/W,", {"N/W", "R+/W", "B/W", "N+/W", "W+/W", "N/W", "N+/W"}},
        {",,,,,,RB/W", {"N/W", "R+/W", "G+/W", "N+/W", "W+/W", "N/W", "RB/W"}},
        // Items past the seventh have no slot and are ignored.
        {"1,2,3,4,5,6,7,8,9", {"1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        ButtonTable table;
        ADDBOUTON(table, 0, 0, 6, "K", "~", std::nullopt, c.list);
        EXPECT_EQ(table[0].colours, c.expected) << c.list;
    }
}

TEST(ButtonsModel, ChangesKeepGeometryAndMarkForRedrawing) {
    ButtonTable table;
    ADDBOUTON(table, 15, 50, 12, "L", "~ock", Up, "N/W,R+/W,GR+/W");
    // Creation has already set the mark, so it is cleared by hand; otherwise the next check would
    // pass whatever NEWTXTBOUT did.
    table[0].redraw = false;
    NEWTXTBOUT(table, 1, "U", "~nLock");
    EXPECT_TRUE(table[0].redraw);
    EXPECT_EQ(table[0].geometry.top, 15);
    EXPECT_EQ(table[0].geometry.left, 50);
    EXPECT_EQ(table[0].geometry.innerWidth, 10);
    // The new text is centred afresh in the old width: 6 letters in 10 cells leave 2 blanks on
    // each side.
    EXPECT_EQ(table[0].label, "  UnLock  ");
    // The third colour came from the list given at creation, so a new text must not put the
    // defaults back.
    EXPECT_EQ(table[0].colours[2], "GR+/W");

    table[0].redraw = false;
    NEWETATBOU(table, 1, Up);  // the same state still marks it
    EXPECT_TRUE(table[0].redraw);
    NEWETATBOU(table, 1, Down);
    EXPECT_EQ(GETETATBOU(table, 1), Down);
}

TEST(ButtonsModel, IndexOutsideTableIsAnInternalError) {
    ButtonTable table;
    ADDBOUTON(table, 0, 0, 6, "K", "k");
    // With one button only index 1 is valid. The calls try the index just past the end, then 0,
    // then a negative one, and at last an empty table, where even 1 is out of range.
    EXPECT_THROW(NEWETATBOU(table, 2, Up), std::out_of_range);
    EXPECT_THROW(NEWTXTBOUT(table, 0, "K", "k"), std::out_of_range);
    EXPECT_THROW(GETETATBOU(table, -1), std::out_of_range);
    EXPECT_THROW(GETHKBOUTO(ButtonTable{}, 1), std::out_of_range);
}

TEST(ButtonsModel, FindsButtonUnderCellIncludingItsFrame) {
    ButtonTable table;
    // Given in lower case and expected as "R" below: the hit test upper-cases the key it returns.
    // Being greyed does not hide a button from it.
    ADDBOUTON(table, 12, 24, 8, "r", "<<", Greyed);  // rows 12-14, columns 24-31
    ADDBOUTON(table, 12, 33, 8, "\x05", "^");        // columns 33-40
    // This one covers rows 13 to 15 and columns 30 to 35, so it overlaps the second button as
    // well. The button added earlier wins: column 31 gives "R", column 33 gives "\x05", and only
    // the gap at column 32 gives "Z".
    ADDBOUTON(table, 13, 30, 6, "Z", "z");           // overlaps the first: found second
    struct Case {
        int row;
        int column;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {12, 24, "R"}, {14, 31, "R"},    {13, 24, "R"},    {13, 31, "R"}, {12, 28, "R"},
        {14, 28, "R"}, {11, 28, {}},     {15, 28, {}},     {13, 23, {}},  {12, 32, {}},
        {13, 32, "Z"}, {13, 33, "\x05"}, {14, 40, "\x05"}, {14, 41, {}},  {-1, -1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FINDLCBOUT(table, c.row, c.column), c.found) << c.row << "," << c.column;
    }
    EXPECT_EQ(FINDLCBOUT(ButtonTable{}, 0, 0), std::nullopt);
}

TEST(ButtonsModel, UpperKeyFoldsLettersAndAccentedVowelsOnly) {
    // Converted to one byte per character so that index i names the same letter in both strings;
    // in UTF-8 the accented ones would take two bytes and the pairs would drift apart.
    const std::string accented = cp437("üéâäàêëèïîìôöòûùáíóú");
    const std::string plain = "UEAAAEEEIIIOOOUUAIOU";
    for (std::size_t i = 0; i < accented.size(); ++i) {
        EXPECT_EQ(upperKey(accented[i]), plain[i]) << i;
    }
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(upperKey(c), c - 'a' + 'A');
    // The signs @ and [ stand just outside A to Z, and ` and { just outside a to z, so a range
    // that is one too wide fails here.
    for (const char* same : {"A", "Z", "0", "9", "@", "[", "`", "{", "+", "\x05", "\x18"}) {
        EXPECT_EQ(upperKey(same[0]), same[0]) << int(same[0]);
    }
    // Accented letters that are left alone: some have no folding, others are capitals already. The
    // triangle is a symbol and stays too.
    for (const char* same : {"å", "ÿ", "ç", "ñ", "É", "Ä", "▲"}) {
        const char cell = cp437(same)[0];
        EXPECT_EQ(upperKey(cell), cell) << same;
    }
}

}  // namespace
}  // namespace tondel
