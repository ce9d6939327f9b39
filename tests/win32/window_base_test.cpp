// The base of the Win32 windows: what a message throws is shown after that message has
// returned, and the window's own messages reach its object from the first one on.

#include <gtest/gtest.h>

#include "win32/window_base.h"

#include <new>
#include <string>
#include <vector>

#include "platform/error.h"

namespace velmoran::win32 {
namespace {

constexpr UINT kThrowError = WM_APP + 10;
constexpr UINT kThrowBadAlloc = WM_APP + 11;
constexpr UINT kThrowOther = WM_APP + 12;

// A window that throws on the messages above and records what it is asked to show.
class ThrowingWindow final : public WindowBase {
  public:
    ThrowingWindow() {
        Create(L"VelmoranTestThrowingWindow", 0, L"test", WS_POPUP, POINT{0, 0}, SIZE{10, 10},
               nullptr);
    }

    std::vector<UINT> seen;
    std::vector<std::string> shown;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        switch (message) {
            case kThrowError:
                throw Error("the failed message");
            case kThrowBadAlloc:
                throw std::bad_alloc();
            case kThrowOther:
                throw 7;
            default:
                return Default(message, wParam, lParam);
        }
    }
    void ShowError(const std::string& message) override { shown.push_back(message); }
};

void Pump() {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TEST(WindowBase, WhatAMessageThrowsIsShownAfterItReturns) {
    ThrowingWindow window;
    ASSERT_NE(window.hwnd(), nullptr);
    // Attached from the window's first message on.
    ASSERT_FALSE(window.seen.empty());
    EXPECT_EQ(window.seen.front(), static_cast<UINT>(WM_NCCREATE));
    const struct {
        UINT message;
        const char* shown;
    } cases[] = {
        {kThrowError, "the failed message"},
        {kThrowBadAlloc, kOutOfMemory},
        {kThrowOther, kUnknownError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        window.shown.clear();
        EXPECT_EQ(::SendMessageW(window.hwnd(), c.message, 0, 0), 0);
        EXPECT_TRUE(window.shown.empty());  // not inside the message that failed
        Pump();
        EXPECT_EQ(window.shown, std::vector<std::string>{c.shown});
    }
}

}  // namespace
}  // namespace velmoran::win32
