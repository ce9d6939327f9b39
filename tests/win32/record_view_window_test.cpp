// The record view's Win32 window: what it shows of its model, Tab through its parts, the copy
// of the dump, Esc and the close button.

#include <gtest/gtest.h>

#include "win32/record_view_window.h"

#include <string>
#include <string_view>

#include "editor/record_view_model.h"
#include "platform/utf16.h"
#include "scene/chunks.h"
#include "win32/clipboard.h"

namespace velmoran::win32 {
namespace {

std::wstring Text(HWND hwnd) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClipboardNow() {
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return L"(clipboard busy)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

// Handles what is waiting, as the view's modal loop does.
void Pump(HWND view) {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageW(view, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// A control of the view by its name in kRecordViewControls.
HWND Control(const RecordViewWindow& view, std::string_view name) {
    return ::GetDlgItem(view.hwnd(), RecordViewId(name));
}

void Key(HWND to, WPARAM key) {
    ::PostMessageW(to, WM_KEYDOWN, key, 0);
    ::PostMessageW(to, WM_KEYUP, key, 0xC0000001);
}

class RecordViewWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        record_.tag = kObjectTag;
        record_.nameTag = 0x0010;
        record_.name = std::string_view("\xE4\xEE\xEC\0", 4);  // "дом" in Windows-1251
        record_.nameSize = 10;
        record_.tail = std::string_view(tail_);
        record_.size = static_cast<uint32_t>(ChunkLength(record_));
        document_.objects.push_back(record_);
        model_ = std::make_unique<RecordViewModel>(document_, Category::kObjects, 0,
                                                   NameCodePage::k1251);
    }

    const std::string tail_ = std::string(40, 'x');
    standobj record_;
    SceneDocument document_;
    std::unique_ptr<RecordViewModel> model_;
};

TEST_F(RecordViewWindowTest, ShowsTheModelAndCopiesTheDump) {
    RecordViewWindow view(*model_, nullptr, 96);
    Pump(view.hwnd());
    EXPECT_EQ(Text(view.hwnd()), L"дом");
    HWND dump = Control(view, "dump");
    EXPECT_EQ(::SendMessageW(dump, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(model_->RowCount()));
    EXPECT_EQ(::GetFocus(), dump);
    const std::wstring properties = Text(Control(view, "properties"));
    EXPECT_EQ(properties.rfind(L"Категория: Objects\r\nИндекс: 0\r\n", 0), 0u)
        << WideToUtf8(properties);

    ::SendMessageW(Control(view, "copy"), BM_CLICK, 0, 0);
    std::wstring expected;
    for (wchar_t c : Utf8ToWide(model_->DumpText())) {
        if (c == L'\n')
            expected += L'\r';
        expected += c;
    }
    EXPECT_EQ(ClipboardNow(), expected);
    EXPECT_FALSE(view.closed());
}

// A copy offers its text and makes it at the first paste, from what the offer owns: the text
// is the same after the window that copied has gone, made once, and kept when the program ends.
TEST(ClipboardOffer, TextIsMadeOnceWhenPastedAndOutlivesItsWindowAndTheProgram) {
    int made = 0;
    OfferClipboardText([&made] {
        ++made;
        return std::string("00000000  41 A\n");
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(ClipboardNow(), L"00000000  41 A\r\n");
    EXPECT_EQ(ClipboardNow(), L"00000000  41 A\r\n");
    EXPECT_EQ(made, 1);

    // A later copy takes the place of the first; the text of one nobody pasted is made as the
    // program ends.
    OfferClipboardText([] { return std::string("first\n"); });
    OfferClipboardText([&made] {
        ++made;
        return std::string("second\n");
    });
    RenderClipboardBeforeExit();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(ClipboardNow(), L"second\r\n");
}

// The clipboard's text: UTF-16, "\r\n" for each "\n", a final NUL and nothing after it.
TEST(RecordViewClipboard, TextIsWidenedWithWindowsLineEnds) {
    const struct {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"", L""},
        {"\n", L"\r\n"},
        {"a", L"a"},
        {"00000000  C4 .\n00000010  \xD0\x94om\n", L"00000000  C4 .\r\n00000010  Дom\r\n"},
        {"\n\nx\n", L"\r\n\r\nx\r\n"},
        {"\xF0\x9F\x98\x80\n", L"\U0001F600\r\n"},  // a surrogate pair
        {"x\xFF\xD0\n", L"x\uFFFD\uFFFD\r\n"},      // malformed: one U+FFFD a byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        HGLOBAL memory = ClipboardText(c.in);
        ASSERT_NE(memory, nullptr);
        const auto* text = static_cast<const wchar_t*>(::GlobalLock(memory));
        EXPECT_EQ(std::wstring(text), c.out);
        EXPECT_GE(::GlobalSize(memory), (c.out.size() + 1) * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        ::GlobalFree(memory);
    }
}

// The labels and the buttons in the model's language; the format's field names stay.
TEST_F(RecordViewWindowTest, SpeaksTheModelsLanguage) {
    const RecordViewModel english(document_, Category::kObjects, 0, NameCodePage::k1251,
                                  Language::kEnglish);
    RecordViewWindow view(english, nullptr, 96);
    Pump(view.hwnd());
    const std::wstring properties = Text(Control(view, "properties"));
    EXPECT_EQ(properties.rfind(L"Category: Objects\r\nIndex: 0\r\n", 0), 0u)
        << WideToUtf8(properties);
    EXPECT_NE(properties.find(L"\r\ntag: 0x"), std::wstring::npos);
    EXPECT_EQ(Text(Control(view, "copy")), L"Copy Dump");
    EXPECT_EQ(Text(Control(view, "close")), L"Close");
}

// Tab goes from the dump to the buttons, then to the properties and back to the dump.
TEST_F(RecordViewWindowTest, TabReachesEveryPart) {
    RecordViewWindow view(*model_, nullptr, 96);
    Pump(view.hwnd());
    for (std::string_view name : {"copy", "close", "properties", "dump"}) {
        Key(::GetFocus(), VK_TAB);
        Pump(view.hwnd());
        EXPECT_EQ(::GetFocus(), Control(view, name)) << name;
    }
}

// Esc anywhere in the view, the close button and the window's close box end its modal loop.
TEST_F(RecordViewWindowTest, EscAndTheCloseButtonClose) {
    static bool timedOut = false;
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        RecordViewWindow view(*model_, nullptr, 96);
        Pump(view.hwnd());
        if (way == 0)
            Key(Control(view, "dump"), VK_ESCAPE);
        else if (way == 1)
            ::PostMessageW(Control(view, "close"), BM_CLICK, 0, 0);
        else
            ::PostMessageW(view.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        timedOut = false;
        static HWND window = nullptr;
        window = view.hwnd();
        UINT_PTR timer = ::SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
            timedOut = true;
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        });
        view.RunModal();
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(view.closed());
        EXPECT_FALSE(timedOut);
    }
}

}  // namespace
}  // namespace velmoran::win32
