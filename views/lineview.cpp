#include "views/lineview.h"

// Placeholder until the view is built: shows nothing.
LineView::LineView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
}

LineView::~LineView() = default;

void LineView::setRequireUpdate() {}

void LineView::considerUpdating() {}
