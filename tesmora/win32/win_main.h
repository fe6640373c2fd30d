#pragma once
#include <cstdint>

// The client area, in pixels, of the window that WinMain opens for the application.
constexpr int32_t kMainWindowWidth = 800;
constexpr int32_t kMainWindowHeight = 600;
