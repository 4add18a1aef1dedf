/*
 * Supplies the single shared window-less view, whose one non-empty answer is the full feed-rate
 * percentage.
 */
#include "controller/NullControlPanelView.h"

#include "controller/ControlPanelContext.h"

NullControlPanelView &NullControlPanelView::instance() {
    static NullControlPanelView view;
    return view;
}

int NullControlPanelView::feedRateSetting() const {
    return ControlPanelContext::FullFeedRatePercent;
}
