// Repainting a window with 200 child windows: a 1000 x 600 pop-up whose client area holds 200
// labels (static windows of 50 x 30 with a one-word text and a sunken edge), every window
// invalidated and then painted through its paint messages. Beside it, the least the window
// layer costs for the same picture: 201 windows of a plain class whose procedure fills the
// background and draws the same text straight into the paint context.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "window/system/windows/app.h"
#include "window/system/windows/simple.h"
#include "window/system/windows/window.h"
#include "window/wendra.h"

namespace {

// Both benchmarks lay out the same grid: 20 columns of 50 fill the width of 1000, and 200 / 20 =
// 10 rows of 30 take the upper 300 of the 600.
constexpr int32_t childCount = 200;
constexpr int32_t columns = 20;
constexpr int32_t childWide = 50;
constexpr int32_t childHigh = 30;
constexpr const char* plainClass = "PlainRepaint";

std::string labelOf(int32_t i) { return "L" + std::to_string(i); }

// Only marks the windows, whole client area and background included; the painting happens in the
// pump that follows.
void invalidateAll(const std::vector<gui::HWND>& windows) {
    for (gui::HWND w : windows) gui::InvalidateRect(w, nullptr, true);
}

// An application whose windows the benchmark makes itself.
void WindowRepaint(benchmark::State& state) {
    CEvent::Initialize();
    CSystem::CreateInstance();
    TPtr<CApplication> app = new bench::anApplication;
    TPtr<CFont> font = new CFont;
    if (!app->InitInstance() || !font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false)) {
        state.SkipWithError("no application or font");
        return;
    }
    app->SetDefaultFont(font);
    app->SetCmdShow(gui::SW_SHOW);
    TPtr<CWindow> parent = new CWindow(app, new CRect(0, 0, 1000, 600), WDW_POPUP, "parent");
    for (int32_t i = 0; i < childCount; ++i) {
        // The column is the remainder and the row the quotient: label 43 stands at 43 % 20 * 50 =
        // 150 across and 43 / 20 * 30 = 60 down. The pointer is not kept, as the parent's item
        // list gives the labels back below.
        new CStaticWindow(
            parent,
            new CRect(i % columns * childWide, i / columns * childHigh, childWide, childHigh),
            WDW_SUNKEN, labelOf(i).c_str());
    }
    parent->Open();
    // Gets the first paint done here, so that the loop times repaints alone.
    bench::Pump();
    std::vector<gui::HWND> windows{parent->GetWindowPtr()};
    for (TPtr<CItem> item = parent->GetHeadItem(); item; item = item->NextSibItem()) {
        // The cast is unchecked; it relies on the parent's items all being windows, as the labels
        // added above are.
        windows.push_back(static_cast<CWindow*>(item.Ptr())->GetWindowPtr());
    }
    for (auto _ : state) {
        invalidateAll(windows);
        bench::Pump();
    }
    // The parent counts too: 201 windows an iteration, so 10 iterations make 2,010 items.
    state.SetItemsProcessed(state.iterations() * int64_t(windows.size()));
    // Taken down in the reverse order of the setup: the window goes before its application ends,
    // and the application before the system instance.
    parent = nullptr;
    app->TermInstance();
    app = nullptr;
    CSystem::DeleteInstance();
}

// Kept outside the functions because a window procedure has no parameter for it. PlainRepaint sets
// it before it creates the first window, since painting reads it.
gui::HFONT plainFont;

gui::LRESULT plainProcedure(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                            gui::LPARAM lParam) {
    if (message != gui::WM_PAINT) return gui::DefWindowProc(window, message, wParam, lParam);
    gui::PAINTSTRUCT paint{};
    // BeginPaint also clears the window's invalid area, as in the Windows API. A paint message
    // answered without it would come back, and the pump would not run dry.
    gui::HDC dc = gui::BeginPaint(window, &paint);
    gui::RECT client{};
    gui::GetClientRect(window, &client);
    gui::HBRUSH brush = gui::CreateSolidBrush(gui::RGB(255, 255, 255));
    gui::FillRect(dc, &client, brush);
    gui::DeleteObject(brush);
    char text[16];
    // The longest text here is "parent", 6 characters and a terminator, which fits the 16. The
    // length returned leaves out the terminator and goes on to TextOut.
    const int32_t length = gui::GetWindowText(window, text, int32_t(sizeof text));
    gui::HGDIOBJ before = gui::SelectObject(dc, plainFont);
    gui::TextOut(dc, 4, 4, text, length);
    // Puts the earlier font back before the context is given up in EndPaint.
    gui::SelectObject(dc, before);
    gui::EndPaint(window, &paint);
    return 0;
}

void PlainRepaint(benchmark::State& state) {
    gui::MarkGuiThread();
    gui::RegisterClass({0, &plainProcedure, 0, 0, 0, plainClass});
    TPtr<CFont> font = new CFont;
    font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
    plainFont = font->GetFont();
    // WS_CLIPCHILDREN keeps the parent's fill off the areas of its children.
    const gui::HWND parent = gui::CreateWindowEx(
        0, plainClass, "parent", gui::WS_POPUP | gui::WS_VISIBLE | gui::WS_CLIPCHILDREN, 0, 0, 1000,
        600, 0, 0, 0, nullptr);
    std::vector<gui::HWND> windows{parent};
    for (int32_t i = 0; i < childCount; ++i) {
        // Same positions and labels as in WindowRepaint, so both benchmarks repaint a matching
        // grid.
        windows.push_back(gui::CreateWindowEx(0, plainClass, labelOf(i).c_str(),
                                              gui::WS_CHILD | gui::WS_VISIBLE,
                                              i % columns * childWide, i / columns * childHigh,
                                              childWide, childHigh, parent, 0, 0, nullptr));
    }
    bench::Pump();
    for (auto _ : state) {
        invalidateAll(windows);
        bench::Pump();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(windows.size()));
    // The children go with their parent. The class is unregistered last, once no window uses it,
    // and a further run can then register it again.
    gui::DestroyWindow(parent);
    bench::Pump();
    gui::UnregisterClass(plainClass, 0);
}

BENCHMARK(WindowRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The names must match the registered ones exactly; neither benchmark takes arguments, so they
    // carry no suffix.
    const int result = bench::RunWithRatios(argc, argv, {{"WindowRepaint", "PlainRepaint"}});
    gui::ShutdownDrawing();
    return result;
}
