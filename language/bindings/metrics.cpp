// Module "CMETRICS": the system metrics, CMetrics. The facts (5 to 11) are 0 or 1, the sizes
// the window system's values.
#include "window/system/graphics/metrics.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using MetricsBind = Bind<CMetrics>;

// The numbers in the note at the top count these rows from 1: New, Ima, IAm and Isa are 1 to 4,
// MenuDropAlignRight is 5 and MouseButtonsSwapped is 11. NrMouseButtons, row 12, is therefore
// outside the 0 or 1 range and gives a count. A row put in before row 12 shifts these numbers, and
// the note must then change too. Most sizes come as an X row followed by its Y row; SzHThumb,
// SzYCaption, SzYMenu, SzYSmallCaption and SzYVThumb stand alone.
const aSlot kMetricsSlots[] = {
    MetricsBind::New<>(),
    MetricsBind::Ima(),
    MetricsBind::IAm(),
    MetricsBind::Isa(),
    MetricsBind::Fn<&CMetrics::MenuDropAlignRight>("MenuDropAlignRight"),
    MetricsBind::Fn<&CMetrics::MousePresent>("MousePresent"),
    MetricsBind::Fn<&CMetrics::NetworkPresent>("NetworkPresent"),
    MetricsBind::Fn<&CMetrics::PenWindowsInstalled>("PenWindowsInstalled"),
    MetricsBind::Fn<&CMetrics::SecurityPresent>("SecurityPresent"),
    MetricsBind::Fn<&CMetrics::ShowSoundsRequired>("ShowSoundsRequired"),
    MetricsBind::Fn<&CMetrics::MouseButtonsSwapped>("MouseButtonsSwapped"),
    MetricsBind::Fn<&CMetrics::NrMouseButtons>("NrMouseButtons"),
    MetricsBind::Fn<&CMetrics::SzXWindowBorder>("SzXWindowBorder"),
    MetricsBind::Fn<&CMetrics::SzYWindowBorder>("SzYWindowBorder"),
    MetricsBind::Fn<&CMetrics::SzXCursor>("SzXCursor"),
    MetricsBind::Fn<&CMetrics::SzYCursor>("SzYCursor"),
    MetricsBind::Fn<&CMetrics::SzXDoubleClickBox>("SzXDoubleClickBox"),
    MetricsBind::Fn<&CMetrics::SzYDoubleClickBox>("SzYDoubleClickBox"),
    MetricsBind::Fn<&CMetrics::SzXDragBox>("SzXDragBox"),
    MetricsBind::Fn<&CMetrics::SzYDragBox>("SzYDragBox"),
    MetricsBind::Fn<&CMetrics::SzX3DBorder>("SzX3DBorder"),
    MetricsBind::Fn<&CMetrics::SzY3DBorder>("SzY3DBorder"),
    MetricsBind::Fn<&CMetrics::SzXFixedFrame>("SzXFixedFrame"),
    MetricsBind::Fn<&CMetrics::SzYFixedFrame>("SzYFixedFrame"),
    MetricsBind::Fn<&CMetrics::SzXFullScreenWindow>("SzXFullScreenWindow"),
    MetricsBind::Fn<&CMetrics::SzYFullScreenWindow>("SzYFullScreenWindow"),
    MetricsBind::Fn<&CMetrics::SzXHScrollBar>("SzXHScrollBar"),
    MetricsBind::Fn<&CMetrics::SzYHScrollBar>("SzYHScrollBar"),
    MetricsBind::Fn<&CMetrics::SzHThumb>("SzHThumb"),
    MetricsBind::Fn<&CMetrics::SzXIcon>("SzXIcon"),
    MetricsBind::Fn<&CMetrics::SzYIcon>("SzYIcon"),
    MetricsBind::Fn<&CMetrics::SzXIconGrid>("SzXIconGrid"),
    MetricsBind::Fn<&CMetrics::SzYIconGrid>("SzYIconGrid"),
    MetricsBind::Fn<&CMetrics::SzXMaxWindow>("SzXMaxWindow"),
    MetricsBind::Fn<&CMetrics::SzYMaxWindow>("SzYMaxWindow"),
    MetricsBind::Fn<&CMetrics::SzXMaxTrackWindow>("SzXMaxTrackWindow"),
    MetricsBind::Fn<&CMetrics::SzYMaxTrackWindow>("SzYMaxTrackWindow"),
    MetricsBind::Fn<&CMetrics::SzXMenuCheckMarkBitmap>("SzXMenuCheckMarkBitmap"),
    MetricsBind::Fn<&CMetrics::SzYMenuCheckMarkBitmap>("SzYMenuCheckMarkBitmap"),
    MetricsBind::Fn<&CMetrics::SzXMenuButton>("SzXMenuButton"),
    MetricsBind::Fn<&CMetrics::SzYMenuButton>("SzYMenuButton"),
    MetricsBind::Fn<&CMetrics::SzXMinWindow>("SzXMinWindow"),
    MetricsBind::Fn<&CMetrics::SzYMinWindow>("SzYMinWindow"),
    MetricsBind::Fn<&CMetrics::SzXMinimized>("SzXMinimized"),
    MetricsBind::Fn<&CMetrics::SzYMinimized>("SzYMinimized"),
    MetricsBind::Fn<&CMetrics::SzXMinSpacing>("SzXMinSpacing"),
    MetricsBind::Fn<&CMetrics::SzYMinSpacing>("SzYMinSpacing"),
    MetricsBind::Fn<&CMetrics::SzXMinTrackWindow>("SzXMinTrackWindow"),
    MetricsBind::Fn<&CMetrics::SzYMinTrackWindow>("SzYMinTrackWindow"),
    MetricsBind::Fn<&CMetrics::SzXScreen>("SzXScreen"),
    MetricsBind::Fn<&CMetrics::SzYScreen>("SzYScreen"),
    MetricsBind::Fn<&CMetrics::SzXCaptionButton>("SzXCaptionButton"),
    MetricsBind::Fn<&CMetrics::SzYCaptionButton>("SzYCaptionButton"),
    MetricsBind::Fn<&CMetrics::SzXFrame>("SzXFrame"),
    MetricsBind::Fn<&CMetrics::SzYFrame>("SzYFrame"),
    MetricsBind::Fn<&CMetrics::SzXSmallIcon>("SzXSmallIcon"),
    MetricsBind::Fn<&CMetrics::SzYSmallIcon>("SzYSmallIcon"),
    MetricsBind::Fn<&CMetrics::SzXSmallCaptionButton>("SzXSmallCaptionButton"),
    MetricsBind::Fn<&CMetrics::SzYSmallCaptionButton>("SzYSmallCaptionButton"),
    MetricsBind::Fn<&CMetrics::SzXVScrollBar>("SzXVScrollBar"),
    MetricsBind::Fn<&CMetrics::SzYVScrollBar>("SzYVScrollBar"),
    MetricsBind::Fn<&CMetrics::SzYCaption>("SzYCaption"),
    MetricsBind::Fn<&CMetrics::SzYMenu>("SzYMenu"),
    MetricsBind::Fn<&CMetrics::SzYSmallCaption>("SzYSmallCaption"),
    MetricsBind::Fn<&CMetrics::SzYVThumb>("SzYVThumb"),
};

}  // namespace

// Every metric above is bound straight to its member, with no function of this file in between, so
// a script gets what the member returns. When a row is added, the member and the quoted name have
// to be kept in step by hand: the compiler rejects a member that does not exist, but a wrong text,
// or an X member beside a Y name, still builds and shows up only when a script calls it. The array
// takes its length from its rows, so this line stays the same.
const aTable kMetricsTable = MetricsBind::Table(kMetricsSlots);
