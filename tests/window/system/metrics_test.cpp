/*
 * Checks that CMetrics reports the window system's current values. One test swaps in a headless
 * driver, resizes its screen twice and expects the same metrics object to follow. The other
 * compares a table of queries with what gui::GetSystemMetrics returns for the index each should
 * use.
 */
#include "platform/gui/driver.h"
#include "platform/gui/messages.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/window.h"
#include "tests/window/system/wdtest.h"

namespace {

class Metrics_ : public wdtest::WindowTest {
protected:
    void TearDown() override {
        // Back to the driver that the surroundings choose.
        gui::UseDriver(nullptr);
        wdtest::WindowTest::TearDown();
    }

    // Read while the fixture is constructed, before the test body replaces the driver, so the
    // headless screen starts at the size of the one it replaces.
    const int32_t width = gui::CurrentDriver().ScreenWidth();
    const int32_t height = gui::CurrentDriver().ScreenHeight();
};

TEST_F(Metrics_, TheSystemObjectsMetricsFollowTheScreen) {
    TPtr<CMetrics> metrics = system->Metrics();
    ASSERT_TRUE(metrics);
    EXPECT_EQ(system->Metrics().Ptr(), metrics.Ptr());
    // Under a display the headless driver is put in place for this test.
    gui::UseDriver(std::make_unique<gui::HeadlessDriver>(width, height));
    // The metrics object was fetched before the driver changed, so these values match only if each
    // query reads the screen when called.
    ASSERT_TRUE(gui::SetScreenSize(800, 600));
    EXPECT_EQ(metrics->SzXScreen(), 800);
    EXPECT_EQ(metrics->SzYScreen(), 600);
    EXPECT_EQ(metrics->SzXFullScreenWindow(), 800);
    ASSERT_TRUE(gui::SetScreenSize(1280, 1024));
    EXPECT_EQ(metrics->SzXScreen(), 1280);
    EXPECT_EQ(metrics->SzYScreen(), 1024);
    EXPECT_GT(metrics->SzXMaxWindow(), 1280);
}

TEST_F(Metrics_, QueriesAskTheirOwnMetric) {
    const struct {
        const char* name;
        // A pointer to member lets one loop call every query; a query wired to a neighbour's index
        // fails under its own name.
        int32_t (CMetrics::*query)() const;
        int32_t index;
    } sizes[] = {
        {"NrMouseButtons", &CMetrics::NrMouseButtons, gui::SM_CMOUSEBUTTONS},
        {"SzHThumb", &CMetrics::SzHThumb, gui::SM_CXHTHUMB},
        {"SzYVThumb", &CMetrics::SzYVThumb, gui::SM_CYVTHUMB},
        {"SzYCaption", &CMetrics::SzYCaption, gui::SM_CYCAPTION},
        {"SzYSmallCaption", &CMetrics::SzYSmallCaption, gui::SM_CYSMCAPTION},
        {"SzYMenu", &CMetrics::SzYMenu, gui::SM_CYMENU},
        {"SzYFullScreenWindow", &CMetrics::SzYFullScreenWindow, gui::SM_CYFULLSCREEN},
        {"SzXMaxTrackWindow", &CMetrics::SzXMaxTrackWindow, gui::SM_CXMAXTRACK},
        {"SzXMinTrackWindow", &CMetrics::SzXMinTrackWindow, gui::SM_CXMINTRACK},
    };
    CMetrics metrics;
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((metrics.*c.query)(), gui::GetSystemMetrics(c.index));
    }
    EXPECT_TRUE(metrics.MousePresent());
    EXPECT_FALSE(metrics.MouseButtonsSwapped());
    EXPECT_TRUE(metrics.Isa(iMetrics));
}

}  // namespace
