// Where the session's windows go: the places read at opening, the main tree's place saved when
// it closes, the cascade of new windows, and the search text's operators. A window the
// session opens is never of no size, and never exactly over another window of the program.
#include <algorithm>
#include <string>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "window/session/sessiontext.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/metrics.h"
#include "window/system/windows/app.h"

namespace {

// The preferences' paths of the two kinds of window, and the header's fields of the tree's.
constexpr const char* treePlacePrefs = "windows/treewindow";
constexpr const char* textPlacePrefs = "windows/textwindow";
constexpr const char* tocPlace = "tocPlace";
constexpr const char* tocSize = "tocSize";

// The places the class starts from. They also stand in for what the preferences leave out:
// the place when none is given, the size when none is given (a window of no size is never
// seen).
constexpr CBookSession::Place treeStart{20, 20, 250, 500};
constexpr CBookSession::Place textStart{0, 0, 640, 480};

// How far a new window moves on, at most, to come clear of the windows already open.
constexpr int32_t cascadeSteps = 64;

// Place and size texts ("left,top" and "width,height") as one place inside the screen: past
// the right or bottom edge it moves back to 8 pixels from it, and never above or left of 0.
// The texts come from the preferences or another machine's book: any length is read.
TPtr<CRect> placeInside(const std::string& place, const std::string& size,
                        const CBookSession::Place& start, CBookSession::Place& kept) {
    const std::string given =
        Trimmed(place).empty() ? std::to_string(start.x) + "," + std::to_string(start.y) : place;
    TPtr<CRect> rect = new CRect((given + "," + size).c_str());
    if (rect->Wide() < 1) rect->SetWide(start.w);
    if (rect->High() < 1) rect->SetHigh(start.h);
    const int32_t wide = System::GetScreenWide();
    const int32_t high = System::GetScreenHigh();
    if (rect->Left() + rect->Wide() > wide) rect->SetLeft(wide - rect->Wide() - 8);
    if (rect->Top() + rect->High() > high) rect->SetTop(high - rect->High() - 8);
    if (rect->Left() < 0) rect->SetLeft(0);
    if (rect->Top() < 0) rect->SetTop(0);
    kept = {int16_t(rect->Left()), int16_t(rect->Top()), int16_t(rect->Wide()),
            int16_t(rect->High())};
    return rect;
}

std::string preference(CPreferences* prefs, const char* path, const char* id) {
    return prefs ? prefs->GetStringPref(path, id) : std::string();
}

// Cascading one coordinate: towards the middle by step, then within 0 and the far limit.
int16_t cascaded(int16_t at, int16_t step, int32_t screen, int16_t size, int32_t margin) {
    int32_t moved = at > screen / 2 ? at - step : at + step;
    moved = std::max(moved, 0);
    moved = std::min(moved, screen - size - margin);
    return int16_t(std::max(moved, 0));
}

// Whether a window of the program that the user sees (one of the application's, or one of
// theirs: a session's tree, text and form windows) has its top left corner there.
bool sessionPlaceTaken(CReceiver* app, int32_t x, int32_t y) {
    const auto at = [x, y](CItem* item) {
        if (!item->Isa(iWindow)) return false;
        auto* window = static_cast<CWindow*>(item);
        const TPtr<CRect> rect = window->GetWindowRect();
        return window->IsOpen() && window->IsWindowVisible() &&
               !(window->GetAttributes() & WDW_CHILD) && rect->Left() == x && rect->Top() == y;
    };
    for (CItem* top = app ? app->HeadRaw() : nullptr; top; top = top->NextRaw()) {
        if (at(top)) return true;
        for (CItem* window = static_cast<CReceiver*>(top)->HeadRaw(); window;
             window = window->NextRaw()) {
            if (at(window)) return true;
        }
    }
    return false;
}

}  // namespace

CBookSession::Place& CBookSession::TreeWindowPlace() {
    static Place place = treeStart;
    return place;
}

CBookSession::Place& CBookSession::TextWindowPlace() {
    static Place place = textStart;
    return place;
}

void CBookSession::initGUI() {
    CPreferences* prefs = CPreferences::GetInstance();
    if (prefs) prefs->Enter();
    std::string place;
    std::string size;
    if (book_ && book_->GetBookInfo()->GetFieldNr(tocPlace) != 0) {
        place = book_->GetInfoField(tocPlace);
        size = book_->GetInfoField(tocSize);
    } else {
        place = preference(prefs, treePlacePrefs, "place");
        size = preference(prefs, treePlacePrefs, "size");
    }
    treePlace_ = placeInside(place, size, treeStart, TreeWindowPlace());
    const std::string textPlace = preference(prefs, textPlacePrefs, "place");
    textPlaced_ = !Trimmed(textPlace).empty();
    textPlace_ = placeInside(textPlace, preference(prefs, textPlacePrefs, "size"), textStart,
                             TextWindowPlace());
    if (prefs) prefs->Leave();
    if (application_) application_->SetDefaultRect(new CRect(textPlace_));
}

TPtr<CRect> CBookSession::textWindowPlace() {
    TPtr<CRect> place = new CRect(textPlace_);
    if (textPlaced_) return place;
    CReceiver* acted = CSystem::GetInstance()->Window();
    CWindow* from = acted && acted->Isa(iTreeWindow) ? static_cast<CWindow*>(acted)
                                                     : static_cast<CWindow*>(treeWindow_.Ptr());
    if (from) {
        const TPtr<CRect> tree = from->GetWindowRect();
        place->SetLeft(tree->Left());
        place->SetTop(tree->Top());
    }
    return clearOfOthers(place);
}

TPtr<CRect> CBookSession::clearOfOthers(TPtr<CRect> place) {
    int16_t x = int16_t(place->Left());
    int16_t y = int16_t(place->Top());
    for (int32_t step = 0; step < cascadeSteps && sessionPlaceTaken(application_, x, y); ++step) {
        const int16_t fromX = x;
        const int16_t fromY = y;
        getPlace(20, x, y, int16_t(place->Wide()), int16_t(place->High()));
        // Held at the screen's edges: it can come no further.
        if (x == fromX && y == fromY) break;
    }
    place->SetLeft(x);
    place->SetTop(y);
    return place;
}

// The client area leaves the scroll bars out, and a place takes them in: without them the
// window would lose their room at every opening.
TPtr<CRect> CBookSession::placeOf(CWindow& window) {
    const TPtr<CRect> outer = System::GetWindowRect(window.GetWindowPtr());
    if (!outer) return TPtr<CRect>();
    const TPtr<CRect> client = window.GetRect();
    const CMetrics metrics;
    const int32_t wide = client->Wide() + (window.VScrollShown() ? metrics.SzXVScrollBar() : 0);
    const int32_t high = client->High() + (window.HScrollShown() ? metrics.SzYHScrollBar() : 0);
    return new CRect(outer->Left(), outer->Top(), wide, high);
}

void CBookSession::savePlace(CWindow* tree) {
    CPreferences* prefs = CPreferences::GetInstance();
    const TPtr<CRect> rect = placeOf(*tree);
    if (!prefs || !rect) return;
    const std::string place = std::to_string(rect->Left()) + "," + std::to_string(rect->Top());
    const std::string size = std::to_string(rect->Wide()) + "," + std::to_string(rect->High());
    prefs->Enter();
    prefs->SetPreference(treePlacePrefs, "place", place.c_str());
    prefs->SetPreference(treePlacePrefs, "size", size.c_str());
    if (book_) {
        book_->PutInfoField(tocPlace, place.c_str());
        book_->PutInfoField(tocSize, size.c_str());
    }
    prefs->Leave();
}

void CBookSession::getPlace(int16_t step, int16_t& x, int16_t& y, int16_t w, int16_t h) {
    x = cascaded(x, step, System::GetScreenWide(), w, 20);
    y = cascaded(y, step, System::GetScreenHigh(), h, 50);
}

void CBookSession::insertOp(std::string& text, char op) {
    char quote = 0;
    for (char& c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (IsBlank(c)) {
            c = op;
        }
    }
}
