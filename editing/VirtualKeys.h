// Key codes inside the action framework: the platform's virtual-key codes,
// into which the view translates its toolkit's keys.
#pragma once

#include <cstdint>

enum : uint16_t {
    VK_CANCEL = 3,
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    // The decimal separator as the value editor takes it.
    VK_DECIMAL_SEPARATOR = 44,
    VK_0 = 48,
    VK_9 = 57,
    VK_A = 65,
    VK_Z = 90,
    VK_NUMPAD0 = 96,
    VK_NUMPAD9 = 105,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F12 = 123,
    VK_OEM_MINUS = 189,
};
