#pragma once
// One copy of velto as a player runs it: in a working folder of its own and, for the
// tests that open windows, on an X server of its own, so that each player has its own
// pointer, keyboard focus and screen, as on two machines. Standard error, where every
// log line also goes, is read line by line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tesmora/win32/win_main.h"
#include "tests/support/child_process.h"
#include "tests/support/x_client.h"
#include "tests/support/x_server.h"

// How long a player gets to start, to write a line or to end.
constexpr int kPlayerWaitMs = 10000;

// A fresh, empty folder, removed with everything in it at the end.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
        }
    }
    ~WorkFolder() {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return folder; }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder + "/" + name) << text;
    }

private:
    std::string folder;
};

// The window pixel in the middle of a cell: a click there lands in that cell. The game's
// window shows 128 by 128 cells over its whole client area, field row 0 at the bottom.
inline int cellPixelX(int column) {
    return static_cast<int>((column + 0.5) * kMainWindowWidth / 128.0);
}
inline int cellPixelY(int row) {
    return static_cast<int>(std::lround(kMainWindowHeight - (row + 0.5) * kMainWindowHeight / 128.0));
}

class Player {
public:
    // Starts velto in its own folder with the arguments after the program name; with
    // `window`, on an X server of its own, and waits until the window is there.
    ::testing::AssertionResult start(const std::vector<std::string>& arguments, bool window = true) {
        std::vector<std::string> all = {VELTO_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ChildProcess::Options options;
        options.directory = folder.path();
        options.standardError = ChildProcess::ErrorStream::kRead;
        if (window) {
            if (!screen.start(kMainWindowWidth + 200, kMainWindowHeight + 200)) {
                return ::testing::AssertionFailure() << "no Xvfb";
            }
            options.environment.push_back("DISPLAY=" + screen.name());
        } else {
            options.environment.push_back("DISPLAY=");
        }
        if (!process.start(all, options)) {
            return ::testing::AssertionFailure() << "velto did not start";
        }
        if (!window) {
            return ::testing::AssertionSuccess();
        }
        x = std::make_unique<XClient>(screen.name().c_str());
        if (!x->connected()) {
            return ::testing::AssertionFailure() << "no connection to " << screen.name();
        }
        this->window = x->findByClass("TesmoraWindowClass", kPlayerWaitMs);
        if (this->window == 0) {
            return ::testing::AssertionFailure() << "no window on " << screen.name();
        }
        return ::testing::AssertionSuccess();
    }

    std::string waitForLine(const std::function<bool(const std::string&)>& match, int ms = kPlayerWaitMs) {
        return process.waitForLine(match, ms);
    }

    bool running() { return process.running(); }

    XClient::Picture picture() { return x->picture(window); }

    void click(int column, int row) {
        x->moveTo(cellPixelX(column), cellPixelY(row));
        usleep(20000);
        x->button(1, true);
        usleep(20000);
        x->button(1, false);
    }

    WorkFolder folder;
    XServer screen;
    std::unique_ptr<XClient> x;
    ChildProcess process;
    ::Window window = 0;
};

// What a cell shows, by the colour table: hidden black, dead in the owner's dark colour,
// alive in its light one.
enum class Shade { kBlack, kGrey, kWhite, kDarkRed, kLightRed, kDarkGreen, kLightGreen, kOther };

inline Shade shadeOf(uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF);
    const int g = static_cast<int>(rgb >> 8 & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    auto is = [&](int wr, int wg, int wb) {
        return std::abs(r - wr) <= 1 && std::abs(g - wg) <= 1 && std::abs(b - wb) <= 1;
    };
    if (is(0, 0, 0)) return Shade::kBlack;
    if (is(127, 127, 127)) return Shade::kGrey;
    if (is(254, 254, 254) || is(255, 255, 255)) return Shade::kWhite;
    if (is(127, 0, 0)) return Shade::kDarkRed;
    if (is(254, 127, 127) || is(255, 128, 128)) return Shade::kLightRed;
    if (is(0, 127, 0)) return Shade::kDarkGreen;
    if (is(127, 254, 127) || is(128, 255, 128)) return Shade::kLightGreen;
    return Shade::kOther;
}

inline Shade cellShade(const XClient::Picture& picture, int column, int row) {
    return shadeOf(picture.at(cellPixelX(column), cellPixelY(row)));
}
