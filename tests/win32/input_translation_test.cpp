/*
 * Checks the Win32 input translation. It covers the virtual-key table entry by entry, key messages
 * that update a KeyState's down flags, last key and times, and messages that must leave state byte
 * for byte unchanged. It also covers pointer messages that stamp the clock and track the left
 * button. The Translation fixture holds the platform clock at 5000 for each test and releases it
 * afterwards, so times and deltas come out exact.
 */
#include "tesmora/win32/input_translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/testing.h"

namespace {

class Translation : public testing::Test {
protected:
    void SetUp() override { platformTestHoldClock(5000); }
    void TearDown() override { platformTestReleaseClock(); }
};

// The translated keys, by virtual-key code; every other entry of the 255 is 0.
TEST(KeyCodeTable, HoldsExactlyTheTranslatedKeys) {
    // The generic Shift, Control and Alt codes (16, 17, 18) translate as their left-hand variants
    // (160, 162, 164), and Delete (46) becomes 127.
    std::map<int, int32_t> translated = {
        {9, 9}, {13, 13}, {16, 132}, {17, 130}, {18, 129}, {27, 27}, {32, 32},
        {37, 37}, {38, 38}, {39, 39}, {40, 40}, {46, 127},
        {160, 132}, {161, 136}, {162, 130}, {163, 134}, {164, 129}, {165, 133},
        {189, 45}, {190, 46}, {191, 47},
    };
    // Digits and letters keep their own codes.
    for (int digit = 48; digit <= 57; ++digit) {
        translated[digit] = digit;
    }
    for (int letter = 65; letter <= 90; ++letter) {
        translated[letter] = letter;
    }
    for (int f = 0; f < 12; ++f) {
        translated[112 + f] = 130 + f;
    }
    // The table covers codes 0 to 254, which is why 255 and 256 appear among the untranslated keys
    // below.
    EXPECT_EQ(kKeyCodeTableSize, 255);
    for (int vk = 0; vk < kKeyCodeTableSize; ++vk) {
        auto found = translated.find(vk);
        EXPECT_EQ(keyCodeTable[vk], found == translated.end() ? 0 : found->second) << "vk " << vk;
    }
}

TEST_F(Translation, KeyDownAndUpWriteTheRecordWithTheClock) {
    KeyState keys = initialKeyState();
    EXPECT_TRUE(translateKeyMessage(keys, WM_KEYDOWN, 'Q', 1));
    EXPECT_EQ(keys.down['Q'], 1);
    EXPECT_EQ(keys.time, 5000u);
    // Moving the held clock by 40 ms must show up as timeDelta 40 on the release.
    platformTestHoldClock(5040);
    // A release carries bit 30 (the key was down); it is no repeat.
    EXPECT_TRUE(translateKeyMessage(keys, WM_KEYUP, 'Q', 0xC0000001));
    EXPECT_EQ(keys.down['Q'], 0);
    EXPECT_EQ(keys.lastKey, 'Q');
    EXPECT_EQ(keys.timeDelta, 40u);
}

TEST_F(Translation, KeyMessagesThatChangeNothing) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"auto-repeat", WM_KEYDOWN, 'E', 0x40000001},
        {"Backspace", WM_KEYDOWN, VK_BACK, 1},
        {"keypad 5", WM_KEYDOWN, 0x65, 1},
        {"code 255", WM_KEYDOWN, 255, 1},
        {"code 256", WM_KEYUP, 256, 1},
        {"system key down", WM_SYSKEYDOWN, 'E', 0x20000001},
        {"system key up", WM_SYSKEYUP, VK_MENU, 0xC0000001},
        {"pointer message", WM_MOUSEMOVE, 0, 0},
    };
    for (const Case& c : cases) {
        KeyState keys = initialKeyState();
        // Starting from a state with a key already down, a stray reset would also show up in the
        // memcmp.
        recordKeyEvent(keys, 'E', true, 1);
        KeyState before = keys;
        EXPECT_FALSE(translateKeyMessage(keys, c.message, c.key, c.lParam)) << c.name;
        EXPECT_EQ(std::memcmp(&keys, &before, sizeof keys), 0) << c.name;
    }
}

TEST_F(Translation, PointerMessagesStampTheClock) {
    PointerState pointer = initialPointerState();
    pointer.resize(800, 600);
    // MAKELPARAM puts x in the low word and y in the high word.
    EXPECT_TRUE(translatePointerMessage(pointer, WM_MOUSEMOVE, 0, MAKELPARAM(400, 300)));
    EXPECT_EQ(pointer.time, 5000u);
    platformTestHoldClock(5016);
    // From 5000 to 5016 gives a delta of 16.
    EXPECT_TRUE(translatePointerMessage(pointer, WM_LBUTTONDOWN, MK_LBUTTON, 0));
    EXPECT_EQ(pointer.timeDelta, 16u);
}

// The mouse is not captured: a release outside the window never comes, so the button
// stays held, a new press changes nothing, and only the next release clears it.
TEST_F(Translation, AReleaseThatNeverCameKeepsTheButtonHeld) {
    PointerState pointer = initialPointerState();
    pointer.resize(800, 600);
    translatePointerMessage(pointer, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    translatePointerMessage(pointer, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // changed reads 0 after the repeated press, so it reports only what the latest message
    // altered.
    EXPECT_EQ(pointer.pointers[0].buttons, 2u);
    EXPECT_EQ(pointer.pointers[0].changed, 0u);
    translatePointerMessage(pointer, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(pointer.pointers[0].buttons, 0u);
    // The release clears buttons and reports in changed the same value that buttons held.
    EXPECT_EQ(pointer.pointers[0].changed, 2u);
}

TEST_F(Translation, OnlyThreePointerMessagesAreTranslated) {
    // Right, middle and extra buttons, key messages and window messages all return false and leave
    // the state unchanged; only a move and a left press or release are translated.
    const UINT others[] = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_XBUTTONDOWN,
                           WM_KEYDOWN, WM_SIZE, WM_CLOSE};
    for (UINT message : others) {
        PointerState pointer = initialPointerState();
        pointer.resize(800, 600);
        PointerState before = pointer;
        EXPECT_FALSE(translatePointerMessage(pointer, message, 0, 0)) << message;
        EXPECT_EQ(std::memcmp(&pointer, &before, sizeof pointer), 0) << message;
    }
}

TEST_F(Translation, ASwallowedMoveChangesNothingButTheFlag) {
    PointerState pointer = initialPointerState();
    pointer.resize(800, 600);
    pointer.skipNextMove = 1;
    // A swallowed move still returns true, but it neither moves the pointer nor stamps the clock:
    // time stays 0 although the clock reads 5000.
    EXPECT_TRUE(translatePointerMessage(pointer, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)));
    EXPECT_EQ(pointer.skipNextMove, 0);
    EXPECT_EQ(pointer.pointers[0].position.x, 0.0f);
    EXPECT_EQ(pointer.time, 0u);
}

}  // namespace
